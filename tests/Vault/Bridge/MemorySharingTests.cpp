// Which browser processes share one memory, on real processes of this test's making: children with memories of their
// own, each making more processes that share its memory with clone(CLONE_VM), as a program of the user's can make of
// a browser executable. Told apart the same whether this process is dumpable or not, as the program is not (it
// compares two other processes, and the kernel asks only that it may read those); a process that is not dumpable
// cannot be compared, and one that has ended shares with none.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <vector>

#include "Bridge/MemorySharing.h"

namespace drovane {
namespace {

// A child of this test with a memory of its own, and `sharers` processes it made that share that memory, all
// asleep. Killed, with its sharers, when it goes.
class MemoryOwner {
  public:
    explicit MemoryOwner(int sharers, bool dumpable = true) {
        int report[2];
        EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
        const pid_t us = ::getpid();
        owner_ = ::fork();
        if (owner_ == 0) {
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != us) ::_exit(1);
            if (!dumpable) ::prctl(PR_SET_DUMPABLE, 0);
            ::signal(SIGCHLD, SIG_IGN);  // its sharers are reaped as they end
            static std::array<std::array<char, 65536>, 4> stacks;
            for (int i = 0; i < sharers; ++i) {
                // A sharer touches nothing of the memory it shares but its own stack.
                const pid_t sharer = ::clone(
                    [](void*) -> int {
                        for (;;) ::pause();
                    },
                    stacks[static_cast<size_t>(i)].data() + stacks[0].size(), CLONE_VM | SIGCHLD, nullptr);
                if (::write(report[1], &sharer, sizeof sharer) != sizeof sharer) ::_exit(1);
            }
            ::close(report[1]);
            for (;;) ::pause();
        }
        ::close(report[1]);
        for (int i = 0; i < sharers; ++i) {
            pid_t sharer = -1;
            EXPECT_EQ(::read(report[0], &sharer, sizeof sharer), ssize_t(sizeof sharer));
            sharers_.push_back(sharer);
        }
        ::close(report[0]);
    }
    ~MemoryOwner() {
        for (pid_t sharer : sharers_) ::kill(sharer, SIGKILL);
        ::kill(owner_, SIGKILL);
        ::waitpid(owner_, nullptr, 0);
    }

    pid_t owner() const { return owner_; }
    pid_t sharer(size_t i) const { return sharers_.at(i); }

  private:
    pid_t owner_ = -1;
    std::vector<pid_t> sharers_;
};

std::vector<size_t> groupsOf(const std::vector<pid_t>& pids) {
    std::vector<std::unique_ptr<ProcessHandle>> handles;
    std::vector<const ProcessHandle*> processes;
    for (pid_t pid : pids) {
        auto handle = ProcessHandle::open(pid);
        EXPECT_TRUE(handle) << "process " << pid;
        handles.push_back(handle ? std::make_unique<ProcessHandle>(std::move(*handle)) : nullptr);
        processes.push_back(handles.back().get());
    }
    return MemorySharing::groups(processes);
}

// This process as the program makes itself: not dumpable, while it lives.
struct NotDumpable {
    const int was = ::prctl(PR_GET_DUMPABLE);
    NotDumpable() { ::prctl(PR_SET_DUMPABLE, 0); }
    ~NotDumpable() { ::prctl(PR_SET_DUMPABLE, was); }
};

// Waits until `pid` has ended: its pidfd turns readable.
void awaitEnd(pid_t pid) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return;  // gone already
    pollfd ended{pidfd, POLLIN, 0};
    while (::poll(&ended, 1, -1) < 0) {
    }
    ::close(pidfd);
}

TEST(MemorySharing, ProcessesMadeToShareOneMemoryAreOneHoweverTheyComeInTheList) {
    const MemoryOwner first(3), second(1), alone(0);
    const std::vector<pid_t> pids{first.sharer(0),  second.owner(),  alone.owner(),  first.owner(),
                                  second.sharer(0), first.sharer(2), first.sharer(1)};
    const std::vector<size_t> expected{0, 1, 2, 0, 1, 0, 0};
    EXPECT_EQ(groupsOf(pids), expected);
    const NotDumpable likeTheProgram;
    EXPECT_EQ(groupsOf(pids), expected) << "compared from a process that is not dumpable";
}

TEST(MemorySharing, AProcessThatIsNotDumpableOrHasEndedSharesWithNone) {
    const MemoryOwner hidden(1, false), open(1);
    if (::geteuid() != 0)  // root may read any process
        EXPECT_EQ(groupsOf({hidden.owner(), hidden.sharer(0)}), (std::vector<size_t>{0, 1}));

    auto ended = ProcessHandle::open(open.sharer(0));
    ASSERT_TRUE(ended);
    ::kill(open.sharer(0), SIGKILL);
    awaitEnd(open.sharer(0));
    auto owner = ProcessHandle::open(open.owner());
    ASSERT_TRUE(owner);
    const std::vector<const ProcessHandle*> processes{&*owner, &*ended, nullptr, &*owner};
    EXPECT_EQ(MemorySharing::groups(processes), (std::vector<size_t>{0, 1, 2, 0}));
}

}  // namespace
}  // namespace drovane
