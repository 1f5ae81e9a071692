// Thousands of interleavings of two and three computers syncing through an in-memory remote, with edits, deletions,
// selection and password changes and crashes between remote calls. A failing schedule prints its seed; run the test
// again with DROVANE_SIM_SEED set to it to replay that schedule alone.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "Support/MemoryStore.h"
#include "Support/SyncSimulation.h"

namespace drovane::test {
namespace {

struct Configuration {
    const char* label;
    int computers;
    MemoryStore::ETags etags;
    uint64_t firstSeed;
};

void PrintTo(const Configuration& configuration, std::ostream* out) { *out << configuration.label; }

// Each configuration runs shards × schedulesPerShard schedules, every shard a CTest test of its own, so that the
// shards share out the machine's cores.
constexpr int shards = 4;
constexpr int schedulesPerShard = 500;

class SyncScheduleTest : public testing::TestWithParam<std::tuple<Configuration, int>> {};

// A fresh in-memory remote with `etags`.
RemoteOpener memoryRemote(MemoryStore::ETags etags) {
    auto shared = std::make_shared<MemoryStore::Remote>();
    return [shared, etags](int) { return std::make_shared<MemoryStore>(MemoryStore::Options{.etags = etags}, shared); };
}

TEST_P(SyncScheduleTest, EverySaveSurvivesAndEveryComputerSettles) {
    const auto& [configuration, shard] = GetParam();
    SyncSimulation simulation(
        {.computers = configuration.computers, .makeRemote = [&] { return memoryRemote(configuration.etags); }});
    simulation.expectSchedulesPass(configuration.firstSeed + shard * schedulesPerShard, schedulesPerShard);
}

INSTANTIATE_TEST_SUITE_P(
    Memory, SyncScheduleTest,
    testing::Combine(testing::Values(Configuration{"TwoComputersGitBlobETags", 2, MemoryStore::ETags::gitBlob, 1},
                                     Configuration{"TwoComputersOpaqueETags", 2, MemoryStore::ETags::opaque, 100001},
                                     Configuration{"ThreeComputersGitBlobETags", 3, MemoryStore::ETags::gitBlob,
                                                   200001},
                                     Configuration{"ThreeComputersOpaqueETags", 3, MemoryStore::ETags::opaque, 300001}),
                     testing::Range(0, shards)),
    [](const testing::TestParamInfo<std::tuple<Configuration, int>>& info) {
        return std::string(std::get<0>(info.param).label) + "Shard" + std::to_string(std::get<1>(info.param));
    });

// Schedules whose remote calls fail or lose their answers, with items saved past their history's cap, with many
// items, and with computers crashing between the local writes of their syncs and saves. Fewer schedules: each is
// longer.
constexpr int variantSchedules = 150;

struct Variant {
    const char* label;
    SimulationOptions options;
    uint64_t firstSeed;
    int schedules = variantSchedules;  // per shard
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.label; }

const SimulationOptions pastTheHistoryCap{
    .computers = 3, .steps = 80, .makeRemote = {}, .faults = true, .maxEditsPerItem = 16, .manyEdits = true};
// Two hot items that every computer saves far past the history's cap, with faults, and crashes between the local
// writes of syncs (after a pull, before the sync state) as well as between remote calls (after a merge, before it
// is sent).
const SimulationOptions hotItems{.computers = 3,
                                 .steps = 120,
                                 .makeRemote = {},
                                 .faults = true,
                                 .maxEditsPerItem = 60,
                                 .manyEdits = true,
                                 .hotItems = 2};
SimulationOptions withLocalCrashes(SimulationOptions options) {
    options.localCrashes = true;
    return options;
}

class SyncScheduleVariantTest : public testing::TestWithParam<std::tuple<Variant, int>> {};

TEST_P(SyncScheduleVariantTest, EverySaveSurvivesAndEveryComputerSettles) {
    const auto& [variant, shard] = GetParam();
    SimulationOptions options = variant.options;
    options.makeRemote = [] { return memoryRemote(MemoryStore::ETags::opaque); };
    SyncSimulation(options).expectSchedulesPass(variant.firstSeed + shard * variant.schedules, variant.schedules);
}

INSTANTIATE_TEST_SUITE_P(
    Memory, SyncScheduleVariantTest,
    testing::Combine(
        testing::Values(Variant{"TwoComputersFaults", {.computers = 2, .steps = 60, .makeRemote = {}, .faults = true}, 400001},
                        Variant{"ThreeComputersFaults", {.computers = 3, .steps = 60, .makeRemote = {}, .faults = true}, 500001},
                        Variant{"PastTheHistoryCap", pastTheHistoryCap, 600001},
                        Variant{"HotItems", hotItems, 2000001, 50},
                        Variant{"HotItemsLocalCrashes", withLocalCrashes(hotItems), 2100001, 60},
                        Variant{"ThirtyItems",
                                {.computers = 3,
                                 .steps = 60,
                                 .makeRemote = {},
                                 .faults = true,
                                 .initialItems = 32,
                                 .maxItems = 40,
                                 .maxEditsPerItem = 12,
                                 .manyEdits = true},
                                700001},
                        // Quick schedules, as many as the plain ones take time.
                        Variant{"TwoComputersLocalCrashes",
                                {.computers = 2, .steps = 60, .makeRemote = {}, .localCrashes = true},
                                800001,
                                1000},
                        Variant{"ThreeComputersLocalCrashesAndFaults",
                                {.computers = 3, .steps = 60, .makeRemote = {}, .localCrashes = true, .faults = true},
                                900001,
                                1000}),
        testing::Range(0, 2)),
    [](const testing::TestParamInfo<std::tuple<Variant, int>>& info) {
        return std::string(std::get<0>(info.param).label) + "Shard" + std::to_string(std::get<1>(info.param));
    });

// A campaign run by hand (--gtest_also_run_disabled_tests, DROVANE_SIM_SCHEDULES to size it), which counts every
// failing schedule by kind instead of stopping at the third.
TEST(SyncScheduleCampaign, DISABLED_HotItemsWithKills) {
    SimulationOptions options = withLocalCrashes(hotItems);
    options.makeRemote = [] { return memoryRemote(MemoryStore::ETags::opaque); };
    options.conflictsOnTakenWork = true;
    SyncSimulation(options).runCampaign(3000001, 200);
}

// Schedules that once failed, each replayed with the clocks and the share of password changes that made it fail.
struct FixedSchedule {
    const char* label;
    uint64_t seed;
    int computers;
    MemoryStore::ETags etags;
    SimulationOptions::Clocks clocks;
    SimulationOptions::PasswordChanges passwordChanges;
};

void PrintTo(const FixedSchedule& schedule, std::ostream* out) { *out << schedule.label; }

class FixedScheduleTest : public testing::TestWithParam<FixedSchedule> {};

TEST_P(FixedScheduleTest, Passes) {
    const FixedSchedule& schedule = GetParam();
    SyncSimulation simulation({.computers = schedule.computers,
                               .makeRemote = [&] { return memoryRemote(schedule.etags); },
                               .clocks = schedule.clocks,
                               .passwordChanges = schedule.passwordChanges});
    std::optional<std::string> failure = simulation.run(schedule.seed);
    EXPECT_FALSE(failure) << *failure;
}

// Each computer changes its master password again while a header it sent is still on the remote, its clock having
// gone back in between (or standing in the same millisecond, which the Git blob identifiers decide at random): the
// header sent first counted as the newer one, was awaited by its own sender and never committed, and the computers
// ended with different headers.
constexpr auto backward = SimulationOptions::Clocks::backward;
constexpr auto many = SimulationOptions::PasswordChanges::many;
INSTANTIATE_TEST_SUITE_P(Memory, FixedScheduleTest,
                         testing::Values(FixedSchedule{"TwoComputersGitBlobHeadersOnClocksGoingBack", 11, 2,
                                                       MemoryStore::ETags::gitBlob, backward, many},
                                         FixedSchedule{"TwoComputersOpaqueHeadersOnClocksGoingBack", 100056, 2,
                                                       MemoryStore::ETags::opaque, backward, many},
                                         FixedSchedule{"ThreeComputersHeadersOnClocksGoingBack", 300038, 3,
                                                       MemoryStore::ETags::opaque, backward, many}),
                         [](const testing::TestParamInfo<FixedSchedule>& info) {
                             return std::string(info.param.label);
                         });

// Schedules past the history's cap that once failed, the cap having rightly dropped a value: an item deleted on one
// computer while the others saved it eleven times in all ends as a tombstone, whose full history holds one value
// fewer than a live item's (600429, 600885); a computer's own save cut a value of its full history before that
// computer deleted the item, taking the rest (601974). With local crashes, 1202170 once lost a value: a computer
// whose clock ran ahead won a merge with a value the loser had since replaced, the merged history kept that value
// beside the current one, and the full history dropped a value both sides held to make room for it. 600264 lost a
// value nobody had seen when values the winner had aged out took turns with the winner's history.
struct FixedPastTheHistoryCap {
    uint64_t seed;
    bool localCrashes = false;
};

void PrintTo(const FixedPastTheHistoryCap& schedule, std::ostream* out) { *out << schedule.seed; }

class FixedPastTheHistoryCapTest : public testing::TestWithParam<FixedPastTheHistoryCap> {};

TEST_P(FixedPastTheHistoryCapTest, Passes) {
    SimulationOptions options = pastTheHistoryCap;
    options.makeRemote = [] { return memoryRemote(MemoryStore::ETags::opaque); };
    options.localCrashes = GetParam().localCrashes;
    std::optional<std::string> failure = SyncSimulation(options).run(GetParam().seed);
    EXPECT_FALSE(failure) << *failure;
}

INSTANTIATE_TEST_SUITE_P(Memory, FixedPastTheHistoryCapTest,
                         testing::Values(FixedPastTheHistoryCap{600429}, FixedPastTheHistoryCap{600885},
                                         FixedPastTheHistoryCap{601974}, FixedPastTheHistoryCap{1202170, true},
                                         FixedPastTheHistoryCap{600264}),
                         [](const testing::TestParamInfo<FixedPastTheHistoryCap>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

// Schedules with hot items and local crashes that once failed. A value nobody had seen, which only an earlier merge
// had put into a history, was lost when that merged copy lost the next merge to a full history (3000014) or when
// the loser's values took turns with the winner's recent ones: those it had gained since the sides parted but that
// followed one both held (3000385, 3000396), and those the winner had long aged out (2100071). A computer whose
// upload of an item lost its answer, and which then kept the item to itself, forgot the upload at its next sync and
// later merged its own copy with it (3000259, 3000375).
class FixedHotItemsTest : public testing::TestWithParam<uint64_t> {};

TEST_P(FixedHotItemsTest, Passes) {
    SimulationOptions options = withLocalCrashes(hotItems);
    options.makeRemote = [] { return memoryRemote(MemoryStore::ETags::opaque); };
    std::optional<std::string> failure = SyncSimulation(options).run(GetParam());
    EXPECT_FALSE(failure) << *failure;
}

INSTANTIATE_TEST_SUITE_P(Memory, FixedHotItemsTest,
                         testing::Values(3000014, 3000385, 3000396, 2100071, 3000259, 3000375),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

// A hot-item schedule without local crashes: two copies of one merge met again with equal times, and the merge that
// the stale copy won moved a value nobody had seen behind values both held, where the next merge with a full history
// cut it (2000106).
TEST(FixedHotItemsWithoutLocalCrashesTest, Seed2000106) {
    SimulationOptions options = hotItems;
    options.makeRemote = [] { return memoryRemote(MemoryStore::ETags::opaque); };
    std::optional<std::string> failure = SyncSimulation(options).run(2000106);
    EXPECT_FALSE(failure) << *failure;
}

// A remote whose server never came up fails the schedule with the server's own reason, although the other computers
// never got a vault to report on.
TEST(SyncScheduleFailureTest, RemoteThatDoesNotOpenFailsWithItsReason) {
    SyncSimulation simulation({.computers = 2, .makeRemote = [] {
                                   return RemoteOpener([](int) -> std::shared_ptr<RemoteStore> {
                                       throw std::runtime_error("the monitor refused to start: disk nearly full");
                                   });
                               }});
    std::optional<std::string> failure = simulation.run(1);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("the monitor refused to start: disk nearly full"), std::string::npos) << *failure;
}

}  // namespace
}  // namespace drovane::test
