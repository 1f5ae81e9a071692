// The sync engine's two-device scenarios through Apache mod_dav, whose ETags are weak for a second after a write.
#include <gtest/gtest.h>

#include <chrono>

#include "Support/ApacheWebDAV.h"
#include "Support/TwoDeviceScenarios.h"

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
