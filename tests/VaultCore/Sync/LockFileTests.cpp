// The waits of a lock file, endless and with patience, against a holder that is a real process stopped while it holds
// the lock, as a hung writer would.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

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
    std::thread waiter([&] {
        sigset_t all, after, pending;
        sigfillset(&all);
        ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &all, nullptr), 0);
        for (int wait = 0; wait < 3; ++wait) EXPECT_THROW(LockFile(file, 20ms), LockFile::StillHeld);
        ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
        EXPECT_TRUE(sigismember(&after, LockFile::deadlineSignal()));
        ::sigpending(&pending);
        EXPECT_FALSE(sigismember(&pending, LockFile::deadlineSignal()));
    });
    waiter.join();
    EXPECT_EQ(holder->resumeAndWait(), 0);
}
