// The waits of a lock file, endless and with patience, against a holder that is a real process stopped while it holds
// the lock, as a hung writer would.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Support/StoppedProcess.h"
#include "Support/TempDir.h"
#include "Sync/LockFile.h"

using namespace drovane;
using namespace drovane::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A process that takes the lock on `file` and stops holding it; resumed, it lets go and ends.
std::unique_ptr<StoppedProcess> stoppedHolder(const fs::path& file) {
    return std::make_unique<StoppedProcess>([file](const StoppedProcess::Stop& stop) {
        LockFile lock(file);
        stop();
        return 0;
    });
}

// Runs `body` in a thread that blocks every signal (as some thread pools do), then expects that thread's mask as it
// was, with no signal of a wait left pending to interrupt a later call.
void inAThreadThatBlocksSignals(const std::function<void()>& body) {
    std::thread thread([&] {
        sigset_t all, after, pending;
        sigfillset(&all);
        ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &all, nullptr), 0);
        body();
        ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
        EXPECT_TRUE(sigismember(&after, LockFile::deadlineSignal()));
        ::sigpending(&pending);
        EXPECT_FALSE(sigismember(&pending, LockFile::deadlineSignal()));
    });
    thread.join();
}

}  // namespace

TEST(LockFile, AWaitWithPatienceEndsAtItsDeadlineWhileAStoppedHolderKeepsTheLock) {
    TempDir dir;
    const fs::path file = dir / "lock";
    auto holder = stoppedHolder(file);
    ASSERT_TRUE(holder->stopped()) << "the holder ended with " << holder->exitStatus();
    for (const std::chrono::milliseconds patience : {0ms, 1ms, 300ms}) {
        SCOPED_TRACE(patience.count());
        const auto start = std::chrono::steady_clock::now();
        try {
            LockFile lock(file, patience);
            ADD_FAILURE() << "took a lock that another holds";
        } catch (const LockFile::StillHeld& stillHeld) {
            EXPECT_STREQ(stillHeld.step(), "wait");
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, patience);
    }
    EXPECT_EQ(holder->resumeAndWait(), 0);
    EXPECT_NO_THROW(LockFile(file, 0ms)) << "a free lock is taken at once";
}

// Whether the holder lets go before or during the wait, the wait ends holding the lock, long before its deadline.
TEST(LockFile, AWaitWithPatienceTakesTheLockWhenItsHolderLetsGo) {
    TempDir dir;
    const fs::path file = dir / "lock";
    auto holder = stoppedHolder(file);
    ASSERT_TRUE(holder->stopped());
    std::thread resume([&] { holder->resumeAndWait(); });
    {
        LockFile lock(file, std::chrono::hours(1));
        EXPECT_THROW(LockFile(file, 0ms), LockFile::StillHeld);
    }
    resume.join();
    EXPECT_EQ(holder->exitStatus(), 0);
}

// A thread that blocks signals (as some thread pools do) still has its wait end, and gets its mask back with no
// signal of the wait left pending to interrupt a later call.
TEST(LockFile, AWaitEndsInAThreadThatBlocksSignalsAndLeavesItsMaskAsItWas) {
    TempDir dir;
    const fs::path file = dir / "lock";
    auto holder = stoppedHolder(file);
    ASSERT_TRUE(holder->stopped());
    inAThreadThatBlocksSignals([&] {
        for (int wait = 0; wait < 3; ++wait) EXPECT_THROW(LockFile(file, 20ms), LockFile::StillHeld);
    });
    EXPECT_EQ(holder->resumeAndWait(), 0);
}

// The lock file `file` held by a stopped process, `holder`.
class LockWaitOnAStoppedHolder : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(holder->stopped()) << "the holder ended with " << holder->exitStatus(); }

    TempDir dir;
    const fs::path file = dir / "lock";
    std::unique_ptr<StoppedProcess> holder = stoppedHolder(file);
};

// A wait until free ends the moment a stopped holder goes on and lets go, and leaves the lock free for the writer
// after it.
TEST_F(LockWaitOnAStoppedHolder, AWaitUntilFreeEndsWhenTheHolderLetsGo) {
    LockWait wait;
    std::atomic<int> outcome = -1;
    std::thread waiter([&] { outcome = wait.untilFree(file) ? 1 : 0; });
    EXPECT_EQ(holder->resumeAndWait(), 0);
    waiter.join();
    EXPECT_EQ(outcome, 1);
    EXPECT_NO_THROW(LockFile(file, 0ms)) << "the wait kept a lock";
    EXPECT_TRUE(LockWait().untilFree(dir / "no such lock")) << "a lock file that is not there holds nobody back";
}

// A cancel from another thread ends a wait that blocks on a holder who never lets go, whether it comes before the
// wait starts or while it waits, in a thread that blocks signals; the thread's mask is as it was.
TEST_F(LockWaitOnAStoppedHolder, ACancelEndsAWaitUntilFreeAtOnceWhileTheHolderKeepsTheLock) {
    for (int round = 0; round < 20; ++round) {
        LockWait wait;
        if (round == 0) wait.cancel();
        std::atomic<int> outcome = -1;
        std::thread canceller([&] {
            // Early in some rounds, before the wait blocks, later in others.
            for (int spin = 0; spin < round * 100; ++spin) std::this_thread::yield();
            wait.cancel();
        });
        inAThreadThatBlocksSignals([&] { outcome = wait.untilFree(file) ? 1 : 0; });
        canceller.join();
        EXPECT_EQ(outcome, 0) << "round " << round;
        EXPECT_TRUE(wait.isCancelled());
    }
    EXPECT_EQ(holder->resumeAndWait(), 0);
}

// A wait with patience ends as soon as another thread cancels it, long before its deadline, as though the patience
// had run out; each of several threads waiting on one LockWait. Should the cancel not reach them, the holder going on
// ends their waits, and the test fails instead of hanging.
TEST_F(LockWaitOnAStoppedHolder, ACancelEndsWaitsWithPatienceAtOnce) {
    LockWait cancel;
    std::atomic<int> stillHeld = 0, ended = 0;
    std::vector<std::thread> waiters;
    for (int waiter = 0; waiter < 3; ++waiter)
        waiters.emplace_back([&] {
            try {
                LockFile lock(file, std::chrono::hours(1), &cancel);
            } catch (const LockFile::StillHeld&) {
                ++stillHeld;
            }
            ++ended;
        });
    cancel.cancel();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ended < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(ended, 3) << "a cancel did not end every wait";
    EXPECT_THROW(LockFile(file, std::chrono::hours(1), &cancel), LockFile::StillHeld) << "a later wait, even";
    EXPECT_EQ(holder->resumeAndWait(), 0);
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(stillHeld, 3);
}
