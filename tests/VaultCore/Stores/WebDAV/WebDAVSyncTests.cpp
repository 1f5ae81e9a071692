// The sync engine's two-device scenarios through Apache mod_dav, whose ETags are weak for a second after a write.
#include <gtest/gtest.h>

#include <chrono>

#include "Support/ApacheWebDAV.h"
#include "Support/TwoDeviceScenarios.h"
#include "Sync/RemotePaths.h"

namespace drovane::test {
namespace {

RemoteOpener apacheRemote() {
    const std::string base = freshCollection();
    WebDAVStore(base, davUser, davPassword).verify();
    return [base](int) { return std::make_shared<WebDAVStore>(base, davUser, davPassword); };
}

}  // namespace

DROVANE_TWO_DEVICE_SCENARIOS(Apache, [] { return apacheRemote(); });

// Rounds that follow each other within the second in which Apache still calls the new tags weak: each round
// rewrites the manifest the previous one wrote, and an unchanged computer must not upload anything again.
TEST(WebDAVSync, RoundsRightAfterEachOtherConverge) {
    TempDir folders;
    RemoteOpener open = apacheRemote();
    SyncComputer a = SyncComputer::withNewVault(0, folders / "a.vault", open);
    UUID alpha = a.add("alpha", "alpha-1");
    a.sync();
    SyncComputer b = SyncComputer::joining(1, folders / "b.vault", open);

    auto started = std::chrono::steady_clock::now();
    for (int round = 2; round <= 4; ++round) {
        a.setPassword(alpha, "alpha-" + std::to_string(round));
        EXPECT_EQ(a.sync().pushed, 1) << round;
        EXPECT_EQ(b.sync().pulled, 1) << round;
        SyncReport idle = a.sync();
        EXPECT_EQ(idle.pushed + idle.pulled + idle.conflicts, 0) << round;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(b.passwords()["alpha"], "alpha-4");
    EXPECT_EQ(a.itemFiles(), b.itemFiles());
}

}  // namespace drovane::test

namespace drovane::test {

// A computer killed while it held the manifest's write lock: the others are told to wait, never that another
// device changed something at the same time, and get through once the short lock has run out by itself.
TEST(WebDAVSync, ALockLeftByAKilledComputerDelaysTheOthersOnlyBriefly) {
    TempDir folders;
    const std::string base = freshCollection();
    WebDAVStore(base, davUser, davPassword).verify();
    RemoteOpener open = [base](int) { return std::make_shared<WebDAVStore>(base, davUser, davPassword); };
    SyncComputer a = SyncComputer::withNewVault(0, folders / "a.vault", open);
    UUID alpha = a.add("alpha", "alpha-1");
    a.sync();
    SyncComputer b = SyncComputer::joining(1, folders / "b.vault", open);
    a.setPassword(alpha, "alpha-2");

    const int locked = leaveWriteLock(base, RemotePaths::manifest);
    ASSERT_TRUE(locked == 200 || locked == 201) << locked;
    const auto lockedAt = std::chrono::steady_clock::now();
    int waits = 0;
    for (;;) {
        try {
            a.sync();  // the item file went out in the first attempt, the manifest goes now
            break;
        } catch (const SyncError& error) {
            ASSERT_EQ(error, SyncError::busy(RemotePaths::manifest)) << error.what();
            ++waits;
            ASSERT_LT(std::chrono::steady_clock::now() - lockedAt, std::chrono::seconds(120)) << "still locked";
        }
    }
    const auto delay = std::chrono::steady_clock::now() - lockedAt;
    EXPECT_GE(waits, 1);
    // The lock runs out after lockTimeout; the generous margin still tells it from the minute-long locks of before.
    EXPECT_LT(delay, WebDAVStore::lockTimeout + std::chrono::seconds(25));
    EXPECT_EQ(b.sync().pulled, 1);
    EXPECT_EQ(b.passwords()["alpha"], "alpha-2");
}

}  // namespace drovane::test
