// drovane-test-browser: a browser process as a program of the user's could run one (a real browser executable whose
// children it controls), keeping the bridge busy. The bridge tests let its executable pass for a browser's.
//
//     drovane-test-browser <drovane-host> <origin> <plan>... [-- <browser> <argument>...]
//
// The plan, any of:
//   hosts=<n>        n hosts, started as a browser starts them, each asking "status" without end
//   every=<seconds>  the hosts ask at most this often (0, the default: back to back)
//   turns=<n>        the hosts ask one after another instead, each n times and then ended, as a browser's host
//                    ends when the browser closes its port and the next one starts; the process then writes its
//                    tally and ends by itself
//   pipelined=<n>    n connections of its own, made through drovane-host's helper (so this process heads their
//                    chain), each sent requests without end while it never reads a reply; those the bridge closes
//                    are made again, one at a time
//   churn=<seconds>  a new host this often, each asking once
//   await=1          with turns: a host's turn ends with the frame {"turn":i,"refused":n}, and the host stays (its
//                    connection idle) until a byte arrives on standard input; then it ends and the next one asks
//   held=<n>         n places on the bridge held for processes of the browser executable given by executable=<path>,
//                    each stopped at its exec before any of the browser runs (a traced exec): a drovane-host helper
//                    below each connects, and this process keeps the connection; once it holds n, it tries for one
//                    more place every retake=<seconds> (default 0.3), as a program that takes every place that
//                    comes free
//   halt=<how>       what becomes of those browser processes once their place is taken: "traced" (left at the
//                    tracer's stop, the default), "stopped" (let go with SIGSTOP: stopped, not traced), "ended"
//                    (killed) or "replaced" (made to exec /bin/sleep, and let go: it runs, but no browser; x86-64);
//                    or "shared": one process of the executable, stopped at its exec, is made to clone(CLONE_VM) a
//                    process for each place, all sharing its memory, each its own process id, running the browser's
//                    executable and left asleep in a system call, untraced; drovane-host's helper, a fork of it,
//                    connects for us (x86-64)
//
// With a browser's command line after "--", the process starts its hosts and then runs that browser in its own place
// (so a real browser executable is their parent, as when a program of the user's runs one), while a child of it
// asks through the hosts once the browser runs; pipelined, churn and held need the process itself and are left out
// then.
//
// Writes the frame {"ready":true} once every host has had an answer, every connection was accepted and the places
// are held, or {"ready":false,"held":n} as soon as a place it asked for while it held fewer was refused; at the end of
// its standard input (or of its turns) it ends its hosts and writes the frame
// {"answered":n,"refused":n,"connections":n,"held":n,"refusedByHost":[n,...]} (the hosts' replies, ok or not, the
// connections of its own the bridge accepted, and the places it holds). Frames as drovane-host writes them, so that
// the test reads them alike.
// The socket is the bridge's under XDG_DATA_HOME, as the host finds it.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppIdentity.h"
#include "Browser/BridgeGreeting.h"
#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"
#include "Support/TracedCalls.h"
#include "VaultError.h"

extern char** environ;

namespace {

using namespace drovane;
using JSON = nlohmann::json;

// The browser processes of held places that still exist (stopped or traced), ended with this process.
std::vector<pid_t> heldBrowsers;

double now() {
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

struct Plan {
    std::string host;
    std::string origin;
    int hosts = 0;
    double every = 0;
    int pipelined = 0;
    double churn = 0;
    int turns = 0;
    bool await = false;
    int held = 0;
    std::string executable;  // of the held places' browser processes
    std::string halt = "traced";
    double retake = 0.3;
    std::vector<std::string> browser;  // the command line to run in this process's place
};

// A host started as a browser starts it: its standard input and output on pipes.
struct Host {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    NativeMessageFraming::Decoder replies;
    bool asking = false;  // a request is out
    bool answeredOnce = false;
    bool once = false;   // asks a single time
    bool active = true;  // asks; a host waiting for its turn, or done with it, does not
    double nextAt = 0;
    int asked = 0;
    int refused = 0;
};

Host startHost(const Plan& plan) {
    int in[2], out[2];
    Host host;
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return host;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    std::string program = plan.host, origin = plan.origin;
    char* const argv[] = {program.data(), origin.data(), nullptr};
    ::posix_spawn(&host.pid, program.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    ::close(in[0]);
    ::close(out[1]);
    host.input = in[1];
    host.output = out[0];
    return host;
}

void ask(Host& host, int64_t id) {
    const std::string request = JSON{{"id", id}, {"type", "status"}}.dump();
    host.asking = UnixSocket::writeAllPlain(host.input, NativeMessageFraming::frame(asBytes(request)));
}

// Whether the helper on `line` connected `fd` and the bridge took the greeting on it.
bool greetedThroughHelper(int fd, int line) {
    char told = 0;
    if (::read(line, &told, 1) != 1 || told != 'c' ||
        !UnixSocket::writeAll(fd, NativeMessageFraming::frame(asBytes(BridgeGreeting::hello))))
        return false;
    NativeMessageFraming::Decoder decoder;
    uint8_t buffer[256];
    std::optional<Bytes> answer;
    while (!answer) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) return false;
        decoder.append(ByteView(buffer, static_cast<size_t>(count)));
        answer = decoder.next();
    }
    return std::string(answer->begin(), answer->end()) == BridgeGreeting::accepted;
}

// Whether a process stopped at its exec under our trace can be made to run another program (replaceWithSleep).
bool canReplace([[maybe_unused]] pid_t traced) {
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

// Makes the process, stopped at its exec under our trace before any of its code ran, exec /bin/sleep in its turn,
// and lets it go: an execve(2) written where it stands, its arguments below its stack pointer. Whether it runs
// /bin/sleep now.
bool replaceWithSleep([[maybe_unused]] pid_t traced) {
#if defined(__x86_64__)
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, traced, nullptr, &regs) != 0) return false;
    // "/bin/sleep\0infinity\0" then argv {path, "infinity", NULL}, word by word.
    const char strings[24] = "/bin/sleep\0infinity";
    const uint64_t base = (regs.rsp - 256) & ~uint64_t{15};
    const uint64_t argv[3] = {base, base + 11, 0};
    std::vector<uint64_t> words(3 + 3);
    std::memcpy(words.data(), strings, sizeof strings);
    std::memcpy(words.data() + 3, argv, sizeof argv);
    for (size_t i = 0; i < words.size(); ++i)
        if (::ptrace(PTRACE_POKEDATA, traced, base + 8 * i, words[i]) != 0) return false;
    errno = 0;
    const long text = ::ptrace(PTRACE_PEEKTEXT, traced, regs.rip, nullptr);
    if (errno != 0) return false;
    // "syscall" (0f 05) at the instruction pointer.
    if (::ptrace(PTRACE_POKETEXT, traced, regs.rip, (text & ~0xffffL) | 0x050f) != 0) return false;
    regs.orig_rax = static_cast<uint64_t>(-1);  // no system call of its own to restart
    regs.rax = SYS_execve;
    regs.rdi = base;
    regs.rsi = base + 24;
    regs.rdx = 0;
    if (::ptrace(PTRACE_SETREGS, traced, nullptr, &regs) != 0 || ::ptrace(PTRACE_CONT, traced, nullptr, 0) != 0)
        return false;
    // Stopped again once the exec is done (a traced exec stops with SIGTRAP): let go then. Other signals on the way
    // (SIGCHLD, as the helper below it has ended) are dropped.
    for (;;) {
        int status = 0;
        if (::waitpid(traced, &status, 0) != traced || !WIFSTOPPED(status)) return false;
        if (WSTOPSIG(status) == SIGTRAP) return ::ptrace(PTRACE_DETACH, traced, nullptr, 0) == 0;
        if (::ptrace(PTRACE_CONT, traced, nullptr, 0) != 0) return false;
    }
#else
    return false;
#endif
}

#if defined(__x86_64__)
// A process of the browser's executable, stopped at its exec under our trace before any of its code ran, with the
// "syscall" instruction written where it stands: the maker of the processes that share its memory.
struct SharedBrowser {
    pid_t pid = -1;
    user_regs_struct regs{};  // as it stopped
    uint64_t syscallAt = 0;
};
std::optional<SharedBrowser> sharedBrowser;

using drovane::test::TracedCalls::callRegs;
using drovane::test::TracedCalls::makeCall;
using drovane::test::TracedCalls::nextStop;

// A process the tracee made, at its first stop, with its registers.
std::optional<user_regs_struct> firstStopOf(pid_t made) {
    user_regs_struct regs{};
    if (made <= 0 || !nextStop(made) || ::ptrace(PTRACE_GETREGS, made, nullptr, &regs) != 0) return std::nullopt;
    return regs;
}

// Writes `bytes` into the stopped tracee's memory at `at`, word by word (the last word padded with zeros).
bool poke(pid_t pid, uint64_t at, const std::vector<char>& bytes) {
    for (size_t i = 0; i < bytes.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, std::min<size_t>(8, bytes.size() - i));
        if (::ptrace(PTRACE_POKEDATA, pid, at + i, word) != 0) return false;
    }
    return true;
}

// The browser process whose memory the held places share, started once.
SharedBrowser* startSharedBrowser(const Plan& plan) {
    if (sharedBrowser) return &*sharedBrowser;
    const pid_t us = ::getpid();
    const pid_t browser = ::fork();
    if (browser == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != us) ::_exit(1);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);  // the processes it makes keep nothing of the test's
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        std::string executable = plan.executable;
        char* const argv[] = {executable.data(), nullptr};
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(browser, &status, 0) != browser || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP) return nullptr;
    heldBrowsers.push_back(browser);
    SharedBrowser shared{.pid = browser};
    const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEFORK | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL;
    if (::ptrace(PTRACE_SETOPTIONS, browser, nullptr, options) != 0 ||
        ::ptrace(PTRACE_GETREGS, browser, nullptr, &shared.regs) != 0)
        return nullptr;
    errno = 0;
    const long text = ::ptrace(PTRACE_PEEKTEXT, browser, shared.regs.rip, nullptr);
    // "syscall" (0f 05) where it stands, in the memory every process it makes shares.
    if (errno != 0 || ::ptrace(PTRACE_POKETEXT, browser, shared.regs.rip, (text & ~0xffffL) | 0x050f) != 0)
        return nullptr;
    shared.syscallAt = shared.regs.rip;
    sharedBrowser = shared;
    return &*sharedBrowser;
}

// A place held for a process that shares the shared browser's memory: the browser clones it (CLONE_VM), and it
// forks a process that takes a socket and a line of its own and execs drovane-host's helper, which connects for us;
// it is then left asleep in pause(), untraced. The connection, open and non-blocking; nullopt when the bridge did not
// take it.
std::optional<int> sharedPlace(const Plan& plan) {
    SharedBrowser* browser = startSharedBrowser(plan);
    if (!browser) return std::nullopt;
    const uint64_t at = browser->syscallAt;
    pid_t sharer = -1, helper = -1;
    if (!makeCall(browser->pid, browser->regs, at, SYS_clone, {CLONE_VM | SIGCHLD, 0, 0, 0, 0}, &sharer))
        return std::nullopt;
    const std::optional<user_regs_struct> sharerRegs = firstStopOf(sharer);
    if (!sharerRegs) return std::nullopt;
    heldBrowsers.push_back(sharer);
    // It ends with its maker, which ends with us.
    if (!makeCall(sharer, *sharerRegs, at, SYS_prctl, {PR_SET_PDEATHSIG, SIGKILL}) ||
        !makeCall(sharer, *sharerRegs, at, SYS_clone, {SIGCHLD, 0, 0, 0, 0}, &helper))
        return std::nullopt;
    const std::optional<user_regs_struct> helperRegs = firstStopOf(helper);
    if (!helperRegs) return std::nullopt;
    // The helper: nothing open but the socket (3) and its end of the line (4); the other end (5) comes to us.
    const uint64_t scratch = (helperRegs->rsp - 4096) & ~uint64_t{15};
    const auto call = [&](long number, std::initializer_list<uint64_t> arguments) {
        return makeCall(helper, *helperRegs, at, number, arguments);
    };
    if (call(SYS_close_range, {3, ~0u, 0}) != 0 || call(SYS_socket, {AF_UNIX, SOCK_STREAM, 0}) != 3 ||
        call(SYS_socketpair, {AF_UNIX, SOCK_STREAM, 0, scratch}) != 0)
        return std::nullopt;
    errno = 0;
    const long pair = ::ptrace(PTRACE_PEEKDATA, helper, scratch, nullptr);
    if (errno != 0 || pair != (4L | 5L << 32)) return std::nullopt;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, helper, 0));
    const int fd = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, 3, 0));
    const int line = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, 5, 0));
    ::close(pidfd);
    if (fd < 0 || line < 0 || call(SYS_close, {5}) != 0) return std::nullopt;

    // drovane-host --bridge-connect <socket>: the strings, then the argument list, below its stack.
    const std::string words[] = {plan.host, "--bridge-connect", AppIdentity::bridgeSocketURL().string()};
    std::vector<char> strings;
    std::vector<uint64_t> argv;
    for (const std::string& word : words) {
        argv.push_back(scratch + strings.size());
        strings.insert(strings.end(), word.begin(), word.end());
        strings.push_back('\0');
    }
    argv.push_back(0);
    const uint64_t argvAt = scratch + ((strings.size() + 15) & ~size_t{15});
    std::vector<char> argvBytes(argv.size() * 8);
    std::memcpy(argvBytes.data(), argv.data(), argvBytes.size());
    const user_regs_struct exec = callRegs(*helperRegs, at, SYS_execve, {scratch, argvAt, 0});
    const user_regs_struct sleep = callRegs(*sharerRegs, at, SYS_pause, {});
    // Both let go: the helper into its exec, the sharer into its sleep.
    const bool started =
        poke(helper, scratch, strings) && poke(helper, argvAt, argvBytes) &&
        ::ptrace(PTRACE_SETREGS, helper, nullptr, &exec) == 0 && ::ptrace(PTRACE_DETACH, helper, nullptr, 0) == 0 &&
        ::ptrace(PTRACE_SETREGS, sharer, nullptr, &sleep) == 0 && ::ptrace(PTRACE_DETACH, sharer, nullptr, 0) == 0;
    const bool accepted = started && greetedThroughHelper(fd, line);
    ::close(line);  // the helper ends
    if (!accepted) {
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}
#endif

// A place on the bridge held for a browser process that does nothing: a child runs the browser's executable traced,
// so that it stops at its exec before any of the browser runs, and drovane-host's helper, its child, connects for us
// once it is the browser. Then the process is left stopped, let go stopped, or killed, as the plan says. The
// connection, open and non-blocking; nullopt when the bridge did not take it.
std::optional<int> heldPlace(const Plan& plan) {
#if defined(__x86_64__)
    if (plan.halt == "shared") return sharedPlace(plan);
#endif
    const std::string socketPath = AppIdentity::bridgeSocketURL().string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int line[2], go[2];
    if (fd < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0 || ::pipe2(go, O_CLOEXEC) != 0)
        std::exit(2);
    const pid_t us = ::getpid();
    const pid_t browser = ::fork();
    if (browser == 0) {
        // Stopped, it would outlive us: it goes with us, however we end.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != us) ::_exit(1);
        if (::fork() == 0) {
            // The helper, once its parent is the browser.
            ::close(go[1]);
            char ignored;
            if (::read(go[0], &ignored, 1) != 1) ::_exit(1);
            ::dup2(fd, 3);
            ::dup2(line[1], 4);
            std::string program = plan.host, argument = "--bridge-connect", path = socketPath;
            char* const argv[] = {program.data(), argument.data(), path.data(), nullptr};
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        std::string executable = plan.executable;
        char* const argv[] = {executable.data(), nullptr};
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    ::close(line[1]);
    ::close(go[0]);
    int status = 0;
    // Unless it stopped at its exec it has ended (and been reaped): the browser could not be run.
    const bool stoppedAtExec =
        ::waitpid(browser, &status, 0) == browser && WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP;
    bool halted = stoppedAtExec;
    if (halted && plan.halt == "replaced") halted = canReplace(browser);
    if (halted && plan.halt == "stopped") {
        // Let go, stopped: no tracer, and the state of a process stopped by a signal.
        halted = ::ptrace(PTRACE_DETACH, browser, nullptr, SIGSTOP) == 0 &&
                 ::waitpid(browser, &status, WUNTRACED) == browser && WIFSTOPPED(status);
    }
    bool accepted = false;
    if (halted && ::write(go[1], "g", 1) == 1) accepted = greetedThroughHelper(fd, line[0]);
    ::close(go[1]);
    ::close(line[0]);  // the helper ends
    if (accepted && plan.halt == "replaced") accepted = replaceWithSleep(browser);
    // Not reaped yet when it stopped, so the id is still the browser's.
    if (stoppedAtExec && (!accepted || plan.halt == "ended")) {
        ::kill(browser, SIGKILL);
        // A traced process may report a stop before its end.
        while (::waitpid(browser, &status, 0) == browser && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
    } else if (stoppedAtExec) {
        heldBrowsers.push_back(browser);
    }
    if (!accepted) {
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// A connection of this process's own, which drovane-host's helper connects so that the check sees the helper, then
// its parent (this browser). Greeted and accepted; nullopt when it was not.
std::optional<int> connectionOfOurOwn(const Plan& plan) {
    const std::string socketPath = AppIdentity::bridgeSocketURL().string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    int line[2];
    if (fd < 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, line) != 0) return std::nullopt;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, fd, 3);
    posix_spawn_file_actions_adddup2(&files, line[1], 4);
    std::string program = plan.host, argument = "--bridge-connect", path = socketPath;
    char* const argv[] = {program.data(), argument.data(), path.data(), nullptr};
    pid_t helper = -1;
    const bool started = ::posix_spawn(&helper, program.c_str(), &files, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    ::close(line[1]);
    const bool accepted = started && greetedThroughHelper(fd, line[0]);
    ::close(line[0]);
    if (started) {
        ::kill(helper, SIGKILL);
        ::waitpid(helper, nullptr, 0);
    }
    if (!accepted) {
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void report(const JSON& message) {
    UnixSocket::writeAllPlain(STDOUT_FILENO, NativeMessageFraming::frame(asBytes(message.dump())));
}

std::optional<Plan> parse(int argc, char** argv) {
    if (argc < 3) return std::nullopt;
    Plan plan{argv[1], argv[2]};
    for (int i = 3; i < argc; ++i) {
        const std::string item = argv[i];
        if (item == "--") {
            plan.browser.assign(argv + i + 1, argv + argc);
            return plan.browser.empty() ? std::nullopt : std::optional(plan);
        }
        const size_t equals = item.find('=');
        if (equals == std::string::npos) return std::nullopt;
        const std::string key = item.substr(0, equals);
        const std::string text = item.substr(equals + 1);
        const double value = std::atof(text.c_str());
        if (key == "executable") {
            plan.executable = text;
            continue;
        }
        if (key == "halt") {
            if (text != "traced" && text != "stopped" && text != "ended" && text != "replaced" && text != "shared")
                return std::nullopt;
            plan.halt = text;
            continue;
        }
        if (key == "hosts")
            plan.hosts = static_cast<int>(value);
        else if (key == "every")
            plan.every = value;
        else if (key == "pipelined")
            plan.pipelined = static_cast<int>(value);
        else if (key == "churn")
            plan.churn = value;
        else if (key == "turns")
            plan.turns = static_cast<int>(value);
        else if (key == "await")
            plan.await = value != 0;
        else if (key == "held")
            plan.held = static_cast<int>(value);
        else if (key == "retake")
            plan.retake = value;
        else
            return std::nullopt;
    }
    return plan;
}

// This process runs the plan's browser in its own place; its child returns, once the browser runs, to ask through
// the hosts, whose parent is then the browser.
void becomeTheBrowserLeavingAChild(const Plan& plan) {
    int running[2];  // its writing end closes when the browser's executable takes this process over
    if (::pipe2(running, O_CLOEXEC) != 0) std::exit(2);
    const pid_t child = ::fork();
    if (child < 0) std::exit(2);
    if (child > 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);  // the child keeps the test's pipes
        std::vector<std::string> words = plan.browser;
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(running[1]);
    char ignored;
    while (::read(running[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::close(running[0]);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Plan> plan = parse(argc, argv);
    if (!plan) {
        std::fprintf(stderr,
                     "usage: drovane-test-browser <drovane-host> <origin> [hosts=N] [every=S] "
                     "[pipelined=N] [churn=S] [turns=N] [await=1] [held=N executable=PATH "
                     "[halt=traced|stopped|ended|replaced|shared] "
                     "[retake=S]] [-- <browser> <argument>...]\n");
        return 2;
    }
    if (!plan->browser.empty() && (plan->pipelined > 0 || plan->churn > 0 || plan->held > 0)) {
        std::fprintf(stderr,
                     "drovane-test-browser: pipelined, churn and held need the process itself, not a browser\n");
        return 2;
    }
    if (plan->held > 0 && plan->executable.empty()) {
        std::fprintf(stderr, "drovane-test-browser: held places need the browser's executable=<path>\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);

    std::vector<int> pipelined;
    for (int i = 0; i < plan->pipelined; ++i)
        if (auto fd = connectionOfOurOwn(*plan)) pipelined.push_back(*fd);
    int connections = static_cast<int>(pipelined.size());
    std::vector<size_t> sentOfFrame(pipelined.size(), 0);  // frames go whole, however the socket takes them
    const Bytes request = NativeMessageFraming::frame(asBytes(JSON{{"id", 1}, {"type", "status"}}.dump()));

    std::vector<Host> hosts;
    for (int i = 0; i < plan->hosts; ++i) hosts.push_back(startHost(*plan));
    if (!plan->browser.empty()) becomeTheBrowserLeavingAChild(*plan);
    // Taking turns, the first host asks now and the others wait for theirs.
    for (size_t i = 1; plan->turns > 0 && i < hosts.size(); ++i) hosts[i].active = false;
    size_t turn = 0;
    int64_t nextID = 1;
    for (Host& host : hosts)
        if (host.active) ask(host, nextID++);

    int answered = 0, refused = 0;
    bool ready = false;
    bool awaiting = false;  // a turn is over and the next waits for the test's byte
    double nextChurn = plan->churn > 0 ? now() + plan->churn : 0;
    std::vector<int> held;  // the connections of held places
    // When to try for another place; 0: never.
    double nextTake = plan->held > 0 ? now() : 0;
    for (;;) {
        if (!ready && plan->turns == 0 && static_cast<int>(pipelined.size()) == plan->pipelined &&
            static_cast<int>(held.size()) >= plan->held &&
            std::all_of(hosts.begin(), hosts.end(), [](const Host& host) { return host.answeredOnce; })) {
            ready = true;
            report({{"ready", true}});
        }
        std::vector<pollfd> polled{{0, POLLIN, 0}};
        for (const Host& host : hosts) polled.push_back({host.output, POLLIN, 0});
        for (int fd : pipelined) polled.push_back({fd, POLLOUT, 0});
        for (int fd : held) polled.push_back({fd, POLLRDHUP, 0});
        double wake = nextChurn;
        for (const Host& host : hosts)
            if (host.active && !host.asking && !host.once && (wake == 0 || host.nextAt < wake)) wake = host.nextAt;
        if (plan->held > 0 && (wake == 0 || nextTake < wake)) wake = nextTake;
        int timeout = wake == 0 ? -1 : std::max(0, static_cast<int>((wake - now()) * 1000) + 1);
        if (std::ranges::find(pipelined, -1) != pipelined.end() && (timeout < 0 || timeout > 10))
            timeout = 10;  // a connection to make again
        if (::poll(polled.data(), polled.size(), timeout) < 0) continue;
        if (polled[0].revents) {
            char ignored[64];
            if (::read(0, ignored, sizeof ignored) <= 0) break;
            if (std::exchange(awaiting, false)) {
                ::close(std::exchange(hosts[turn].input, -1));  // the host ends; the next takes its turn
                hosts[++turn].active = true;
                hosts[turn].nextAt = now();
            }
        }
        for (size_t i = 0; i < hosts.size(); ++i) {
            Host& host = hosts[i];
            if (!(polled[1 + i].revents & (POLLIN | POLLHUP))) continue;
            uint8_t buffer[65536];
            const ssize_t count = ::read(host.output, buffer, sizeof buffer);
            if (count <= 0) {
                ::close(std::exchange(host.output, -1));  // the host has ended
                continue;
            }
            host.replies.append(ByteView(buffer, static_cast<size_t>(count)));
            while (auto reply = host.replies.next()) {
                const JSON parsed = JSON::parse(reply->begin(), reply->end(), nullptr, false);
                (parsed.value("ok", false) ? answered : refused) += 1;
                host.refused += parsed.value("ok", false) ? 0 : 1;
                host.asking = false;
                host.answeredOnce = true;
                host.nextAt = now() + plan->every;
                if (plan->turns > 0 && ++host.asked == plan->turns) {
                    host.active = false;
                    if (plan->await) report({{"turn", turn}, {"refused", host.refused}});
                    if (plan->await && turn + 1 < hosts.size()) {
                        awaiting = true;  // the host stays until the test's byte
                        continue;
                    }
                    ::close(std::exchange(host.input, -1));  // as when the browser closes the port: the host ends
                    if (++turn < hosts.size()) {
                        hosts[turn].active = true;
                        hosts[turn].nextAt = host.nextAt;
                    }
                }
            }
        }
        if (plan->turns > 0 && turn == hosts.size()) break;
        bool remade = false;
        for (size_t i = 0; i < pipelined.size(); ++i) {
            if (pipelined[i] < 0 && !std::exchange(remade, true)) {
                if (auto fd = connectionOfOurOwn(*plan)) {
                    pipelined[i] = *fd;
                    ++connections;
                }
                continue;
            }
            if (!polled[1 + hosts.size() + i].revents) continue;
            const ssize_t sent =
                ::send(pipelined[i], request.data() + sentOfFrame[i], request.size() - sentOfFrame[i], MSG_NOSIGNAL);
            if (sent > 0)
                sentOfFrame[i] = (sentOfFrame[i] + static_cast<size_t>(sent)) % request.size();
            else if (errno != EAGAIN && errno != EINTR) {
                ::close(std::exchange(pipelined[i], -1));  // the bridge closed it: another takes its place
                sentOfFrame[i] = 0;
            }
        }
        const size_t heldAt = 1 + hosts.size() + pipelined.size();
        for (size_t i = held.size(); i-- > 0;)
            if (polled[heldAt + i].revents) {
                ::close(held[i]);  // the bridge gave its place to another
                held.erase(held.begin() + static_cast<ptrdiff_t>(i));
            }
        // Every place it can get until it holds its share, then one more try each retake.
        if (plan->held > 0 && now() >= nextTake) {
            const std::optional<int> place = heldPlace(*plan);
            if (place) held.push_back(*place);
            if (!place && !ready && static_cast<int>(held.size()) < plan->held) {
                ready = true;  // told: it will not be ready
                report({{"ready", false}, {"held", held.size()}});
            }
            const bool filling = place && static_cast<int>(held.size()) < plan->held;
            nextTake = now() + (filling ? 0 : plan->retake);
        }
        const double time = now();
        for (Host& host : hosts)
            if (host.active && !host.asking && !host.once && host.nextAt <= time) ask(host, nextID++);
        if (nextChurn != 0 && time >= nextChurn) {
            hosts.push_back(startHost(*plan));
            hosts.back().once = true;
            ask(hosts.back(), nextID++);
            nextChurn = time + plan->churn;
        }
    }

    for (Host& host : hosts) {
        ::kill(host.pid, SIGKILL);
        ::waitpid(host.pid, nullptr, 0);
    }
    for (pid_t browser : heldBrowsers) {
        ::kill(browser, SIGKILL);
        int status = 0;
        while (::waitpid(browser, &status, 0) == browser && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
    }
    const size_t holding = held.size();
    for (int fd : held) ::close(fd);
    JSON refusedByHost = JSON::array();
    for (const Host& host : hosts) refusedByHost.push_back(host.refused);
    report({{"answered", answered},
            {"refused", refused},
            {"connections", connections},
            {"held", holding},
            {"refusedByHost", refusedByHost}});
    return 0;
}
