#include "Platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "Platform/FileDescriptor.h"

namespace drovane::ChildProcess {

namespace {

using Clock = std::chrono::steady_clock;

// Between SIGTERM and SIGKILL of a child the watchdog stopped.
constexpr std::chrono::milliseconds killGrace{2000};
// How long pipes may stay open and silent after the child itself has exited: helpers that outlive it (and are
// still in its group) are killed then, instead of holding the call open.
constexpr std::chrono::milliseconds drainGrace{2000};
// Exit polling interval when the kernel gives no pidfd.
constexpr std::chrono::milliseconds fallbackTick{20};

struct Pipe {
    FileDescriptor read, write;
};

Pipe makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    Pipe pipe;
    pipe.read.reset(ends[0]);
    pipe.write.reset(ends[1]);
    if (::fcntl(pipe.read.get(), F_SETFL, O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    return pipe;
}

std::vector<char*> nullTerminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

pid_t spawn(const Request& request, int outWrite, int errWrite) {
    SpawnSetup setup;
    int error = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!error) error = posix_spawn_file_actions_adddup2(&setup.actions, outWrite, STDOUT_FILENO);
    if (!error) error = posix_spawn_file_actions_adddup2(&setup.actions, errWrite, STDERR_FILENO);
    if (!error && request.workingDirectory)
        error = posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingDirectory->c_str());

    // Its own process group, so the watchdog reaches its helpers too; no blocked signals; and signals this
    // process ignores (SIGPIPE above all) back to their defaults, since ignoring survives exec.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGTTIN, SIGTTOU})
        sigaddset(&defaults, signal);
    if (!error)
        error = posix_spawnattr_setflags(&setup.attributes,
                                         POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!error) error = posix_spawnattr_setpgroup(&setup.attributes, 0);
    if (!error) error = posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (!error) error = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    if (error) throw std::system_error(error, std::generic_category(), "launch");

    std::vector<std::string> argv{request.executable.string()};
    argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> envp = request.environment;
    std::vector<char*> argvPointers = nullTerminated(argv);
    std::vector<char*> envpPointers = nullTerminated(envp);
    pid_t pid = -1;
    error = ::posix_spawn(&pid, request.executable.c_str(), &setup.actions, &setup.attributes, argvPointers.data(),
                          envpPointers.data());
    if (error) throw std::system_error(error, std::generic_category(), "launch");
    return pid;
}

// Straight system calls: glibc 2.36's <sys/pidfd.h> cannot be used from C++ (its declarations lack C linkage).
int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int sendSignal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// The started child until it is reaped. While unreaped its id, and with it the id of its process group, cannot be
// handed to another process, so signalling either is safe exactly until reap().
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid), pidfd_(openPidfd(pid)) {}
    ~Child() {
        if (!reaped_) {
            signalGroup(SIGKILL);
            reap();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Readable once the child has exited; -1 when the kernel gives no pidfd (then hasExited() polls).
    int pidfd() const { return pidfd_.get(); }

    bool hasExited() {
        siginfo_t info{};
        int rc = pidfd_.isOpen() ? ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info,
                                            WEXITED | WNOHANG | WNOWAIT)
                                 : ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
        return rc == 0 && info.si_pid != 0;
    }

    // The child itself through its pidfd, then whatever is left of its group.
    void signalGroup(int signal) {
        if (reaped_) return;
        if (pidfd_.isOpen())
            sendSignal(pidfd_.get(), signal);
        else
            ::kill(pid_, signal);
        ::kill(-pid_, signal);
    }

    // Waits for the child and returns its status as an exit code or 128 + signal number.
    int reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return 255;
    }

  private:
    pid_t pid_;
    FileDescriptor pidfd_;
    bool reaped_ = false;
};

// Reads what is available now; false once the writing ends are all closed (or reading fails for good).
bool drain(FileDescriptor& fd, Bytes& into) {
    uint8_t buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count > 0) {
            into.insert(into.end(), buffer, buffer + count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        fd.reset();
        return false;
    }
}

int millisecondsUntil(Clock::time_point moment) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(moment - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

}  // namespace

Result run(const Request& request) {
    Pipe out = makePipe();
    Pipe err = makePipe();
    Child child(spawn(request, out.write.get(), err.write.get()));
    out.write.reset();
    err.write.reset();

    Result result;
    const Clock::time_point deadline = Clock::now() + request.timeout;
    std::optional<Clock::time_point> killAt;     // set when the watchdog has sent SIGTERM
    std::optional<Clock::time_point> abandonAt;  // set when the child has exited but its pipes are still open
    bool exited = false;
    bool killed = false;

    while (out.read.isOpen() || err.read.isOpen() || !exited) {
        std::vector<pollfd> watched;
        if (out.read.isOpen()) watched.push_back({out.read.get(), POLLIN, 0});
        if (err.read.isOpen()) watched.push_back({err.read.get(), POLLIN, 0});
        if (!exited && child.pidfd() >= 0) watched.push_back({child.pidfd(), POLLIN, 0});

        // The next moment something is due: the watchdog's step while the child runs, giving up on its pipes after.
        Clock::time_point wake = Clock::now() + std::chrono::hours(1);
        if (!exited && !killed) wake = killAt ? *killAt : deadline;
        if (abandonAt) wake = std::min(wake, *abandonAt);
        int wait = millisecondsUntil(wake);
        if (!exited && child.pidfd() < 0) wait = std::min(wait, static_cast<int>(fallbackTick.count()));

        int ready = ::poll(watched.data(), watched.size(), wait);
        if (ready < 0 && errno != EINTR) {
            child.signalGroup(SIGKILL);
            break;
        }

        bool gotOutput = false;
        if (ready > 0) {
            for (const pollfd& entry : watched) {
                if (!entry.revents) continue;
                if (entry.fd == child.pidfd()) continue;
                gotOutput = true;
                if (entry.fd == out.read.get())
                    drain(out.read, result.standardOutput);
                else
                    drain(err.read, result.standardError);
            }
        }
        if (!exited && child.hasExited()) exited = true;

        const Clock::time_point now = Clock::now();
        if (exited && (out.read.isOpen() || err.read.isOpen())) {
            if (!abandonAt || gotOutput) abandonAt = now + drainGrace;
            if (now >= *abandonAt) {
                child.signalGroup(SIGKILL);  // stragglers of the group; the child itself is a zombie
                break;
            }
        }
        if (!exited && !killAt && now >= deadline) {
            result.timedOut = true;
            child.signalGroup(SIGTERM);
            killAt = now + killGrace;
        } else if (!exited && killAt && !killed && now >= *killAt) {
            child.signalGroup(SIGKILL);
            killed = true;
        }
    }
    // Catch what arrived after the last poll on pipes given up on above.
    if (out.read.isOpen()) drain(out.read, result.standardOutput);
    if (err.read.isOpen()) drain(err.read, result.standardError);
    result.status = child.reap();
    return result;
}

}  // namespace drovane::ChildProcess
