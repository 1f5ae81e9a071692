// A sample of the interleavings of two and three computers syncing, through the real stores: a folder, a bare Git
// repository over file://, Apache WebDAV with its lock database, and Ceph's RADOS Gateway. Each store is a test of
// its own, so that the stores run side by side. A failing schedule prints its seed; run the test again with
// DROVANE_SIM_SEED set to it to replay that schedule alone.

#include <gtest/gtest.h>

#include "RealStoreRemotes.h"
#include "Support/SyncSimulation.h"

namespace drovane::test {
namespace {

struct RealStore {
    const char* label;
    std::function<RemoteOpener()> makeRemote;  // a fresh, empty remote
    std::function<void()> startServer;         // the store's server, when it has one; throws when it does not start
    int computers;
    uint64_t firstSeed;
    int schedules;
    int steps;
};

void PrintTo(const RealStore& store, std::ostream* out) { *out << store.label; }

class RealStoreScheduleTest : public testing::TestWithParam<RealStore> {};

TEST_P(RealStoreScheduleTest, EverySaveSurvivesAndEveryComputerSettles) {
    const RealStore& store = GetParam();
    ASSERT_TRUE(serverStarted(store.startServer));
    SyncSimulation({.computers = store.computers, .steps = store.steps, .makeRemote = store.makeRemote})
        .expectSchedulesPass(store.firstSeed, store.schedules);
}

// Schedules through a store that runs git or speaks HTTP take seconds where the in-memory remote takes
// milliseconds: fewer and shorter ones, each store and number of computers a test of its own.
INSTANTIATE_TEST_SUITE_P(
    Sample, RealStoreScheduleTest,
    testing::Values(RealStore{"FolderTwoComputers", folderRemote, nullptr, 2, 1000001, 20, 40},
                    RealStore{"FolderThreeComputers", folderRemote, nullptr, 3, 1100001, 20, 40},
                    RealStore{"GitTwoComputers", gitRemote, nullptr, 2, 2000001, 3, 24},
                    RealStore{"GitThreeComputers", gitRemote, nullptr, 3, 2100001, 3, 24},
                    RealStore{"ApacheWebDAVTwoComputers", webDAVRemote, startApache, 2, 3000001, 5, 24},
                    RealStore{"ApacheWebDAVThreeComputers", webDAVRemote, startApache, 3, 3100001, 5, 24},
                    RealStore{"CephRGWTwoComputers", cephRemote, startCeph, 2, 4000001, 5, 24},
                    RealStore{"CephRGWThreeComputers", cephRemote, startCeph, 3, 4100001, 5, 24}),
    [](const testing::TestParamInfo<RealStore>& info) { return info.param.label; });

// A longer campaign, run by hand (--gtest_also_run_disabled_tests, DROVANE_SIM_SCHEDULES to size it): three
// computers save two hot items far past the history's cap, with faults, crashes between remote calls and crashes
// between local writes, through each store.
struct Campaign {
    const char* label;
    std::function<RemoteOpener()> makeRemote;
    std::function<void()> startServer;
    uint64_t firstSeed;
};

void PrintTo(const Campaign& campaign, std::ostream* out) { *out << campaign.label; }

class RealStoreCampaignTest : public testing::TestWithParam<Campaign> {};

TEST_P(RealStoreCampaignTest, DISABLED_HotItemsWithKills) {
    ASSERT_TRUE(serverStarted(GetParam().startServer));
    SyncSimulation({.computers = 3,
                    .steps = 120,
                    .makeRemote = GetParam().makeRemote,
                    .localCrashes = true,
                    .faults = true,
                    .maxEditsPerItem = 60,
                    .manyEdits = true,
                    .hotItems = 2,
                    .conflictsOnTakenWork = true})
        .runCampaign(GetParam().firstSeed, 10);
}

INSTANTIATE_TEST_SUITE_P(ByHand, RealStoreCampaignTest,
                         testing::Values(Campaign{"Folder", folderRemote, nullptr, 5000001},
                                         Campaign{"Git", gitRemote, nullptr, 6000001},
                                         Campaign{"ApacheWebDAV", webDAVRemote, startApache, 7000001},
                                         Campaign{"CephRGW", cephRemote, startCeph, 8000001}),
                         [](const testing::TestParamInfo<Campaign>& info) { return info.param.label; });

}  // namespace
}  // namespace drovane::test
