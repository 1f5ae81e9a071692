// What the bridge reads of a browser process when every place is taken, on real processes of this test's making
// (children of its own, each pinned as the peer check pins a browser), at times the test gives: a process counts as a
// browser at work only while it runs the file it was checked with and gets to run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>

#include "Bridge/BrowserProcess.h"
#include "Support/BackgroundProgram.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using BridgeAdmission::BrowserState;

constexpr double held = 1;  // BridgeLimits::tracerHoldSeconds

// A child of this test running `argv`; traced from its exec on (stopped there before any of its code runs) when
// `traceMe`. Killed and reaped when it goes.
class Child {
  public:
    explicit Child(std::vector<std::string> argv, bool traceMe = false) {
        int toChild[2], execDone[2];
        EXPECT_EQ(::pipe(toChild), 0);
        EXPECT_EQ(::pipe2(execDone, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::close(toChild[1]);
            ::close(execDone[0]);
            if (traceMe) ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            std::vector<char*> words;
            for (std::string& word : argv) words.push_back(word.data());
            words.push_back(nullptr);
            ::execv(words[0], words.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(execDone[1]);
        input_ = toChild[1];
        if (traceMe) {
            int status = 0;
            EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
            EXPECT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP) << "stopped at its exec";
        }
        // Its end of the pipe closes with its exec: from then on it runs the program.
        char ignored;
        EXPECT_EQ(::read(execDone[0], &ignored, 1), 0);
        ::close(execDone[0]);
    }
    ~Child() {
        ::close(input_);
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) == pid_ && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
    }

    pid_t pid() const { return pid_; }
    void say(const std::string& line) { ASSERT_EQ(::write(input_, line.data(), line.size()), ssize_t(line.size())); }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// `child` as the bridge pins a browser, checked at `now`.
std::unique_ptr<BrowserProcess> pinned(const Child& child, double now) {
    auto process = ProcessHandle::open(child.pid());
    EXPECT_TRUE(process);
    auto file = process->executable();
    EXPECT_TRUE(file.value);
    return std::make_unique<BrowserProcess>(std::make_shared<const ProcessHandle>(std::move(*process)),
                                            file.value->file, now);
}

// The scheduler's switch count of `pid`, once it differs from `than`: the process has run since.
void awaitRunning(pid_t pid, std::optional<uint64_t> than) {
    auto process = ProcessHandle::open(pid);
    ASSERT_TRUE(process);
    for (;;) {
        const auto activity = process->activity();
        ASSERT_TRUE(activity);
        if (!than || activity->switches != *than) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

uint64_t switchesOf(pid_t pid) { return ProcessHandle::open(pid)->activity()->switches; }

TEST(BrowserProcess, RunningSleepingAndStoppedBySignal) {
    Child child({"/bin/sh", "-c", "read line; exec sleep 1000"});
    auto browser = pinned(child, 0);
    EXPECT_EQ(browser->stateAt(5, held), BrowserState::running) << "waiting for input";
    ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid(), &status, WUNTRACED), child.pid());
    EXPECT_EQ(browser->stateAt(5.1, held), BrowserState::stopped) << "stopped at once, however briefly";
    ASSERT_EQ(::kill(child.pid(), SIGCONT), 0);
    ASSERT_EQ(::waitpid(child.pid(), &status, WCONTINUED), child.pid());
    EXPECT_EQ(browser->stateAt(5.2, held), BrowserState::running) << "going on";
}

// A process that replaces itself with another program (exec) is no browser any more, though it runs on: its place
// counts for none. So does one that has ended, whether reaped or left a zombie.
TEST(BrowserProcess, OneThatRunsAnotherProgramNowOrHasEndedCountsAsEnded) {
    {
        Child child({"/bin/sh", "-c", "read line; exec sleep 1000"});
        auto browser = pinned(child, 0);
        EXPECT_EQ(browser->stateAt(1, held), BrowserState::running);
        const fs::path exe = "/proc/" + std::to_string(child.pid()) + "/exe";
        const fs::path shell = fs::read_symlink(exe);
        child.say("go\n");
        while (fs::read_symlink(exe) == shell) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(browser->stateAt(2, held), BrowserState::ended) << "it runs " << fs::read_symlink(exe);
    }
    {
        Child child({"/bin/sh", "-c", "read line"});
        auto browser = pinned(child, 0);
        child.say("go\n");
        siginfo_t info{};
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);  // a zombie
        EXPECT_EQ(browser->stateAt(1, held), BrowserState::ended) << "a zombie";
    }
}

// Held at a tracer's stop (here at its exec, before any of its code ran) it is held once it has not run for a second;
// let go, it runs again.
TEST(BrowserProcess, OneKeptAtATracersStopIsHeldOnceItHasNotRunForASecond) {
    Child child({"/bin/sleep", "1000"}, true);
    auto browser = pinned(child, 10);
    EXPECT_EQ(browser->stateAt(10.5, held), BrowserState::running) << "a stop of half a second may be a step";
    EXPECT_EQ(browser->stateAt(11, held), BrowserState::stopped);
    EXPECT_EQ(browser->stateAt(20, held), BrowserState::stopped);
    const uint64_t before = switchesOf(child.pid());
    ASSERT_EQ(::ptrace(PTRACE_DETACH, child.pid(), nullptr, 0), 0);
    awaitRunning(child.pid(), before);
    EXPECT_EQ(browser->stateAt(20.1, held), BrowserState::running) << "let go";
}

// Under strace a process stops at each of its system calls, and runs in between: it is running, however often it is
// seen at a stop. Here it makes a system call a millisecond.
TEST(BrowserProcess, OneThatRunsUnderStraceIsRunning) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace";
    test::TempDir dir;
    Child child({"/bin/sh", "-c", "while :; do sleep 0.001; done"});
    auto browser = pinned(child, 0);
    test::BackgroundProgram tracer({"strace", "-qq", "-o", "/dev/null", "-p", std::to_string(child.pid())},
                                   dir / "strace.log");
    const fs::path status = "/proc/" + std::to_string(child.pid()) + "/status";
    while (test::readText(status).find("TracerPid:\t0\n") != std::string::npos) {
        ASSERT_TRUE(tracer.running()) << test::readText(dir / "strace.log");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    double now = 0;
    for (int look = 0; look < 20; ++look) {
        awaitRunning(child.pid(), switchesOf(child.pid()));
        now += 2;
        EXPECT_EQ(browser->stateAt(now, held), BrowserState::running) << "look " << look;
    }
}

}  // namespace
}  // namespace drovane
