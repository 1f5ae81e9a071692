// Thousands of interleavings of two and three computers syncing through an in-memory remote, with edits, deletions,
// selection and password changes and crashes between remote calls. A failing schedule prints its seed; run the test
// again with DROVANE_SIM_SEED set to it to replay that schedule alone.

#include <gtest/gtest.h>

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

TEST_P(SyncScheduleTest, EverySaveSurvivesAndEveryComputerSettles) {
    const auto& [configuration, shard] = GetParam();
    SyncSimulation simulation({.computers = configuration.computers, .makeRemote = [&] {
                                   auto shared = std::make_shared<MemoryStore::Remote>();
                                   auto etags = configuration.etags;
                                   return RemoteOpener([shared, etags](int) {
                                       return std::make_shared<MemoryStore>(MemoryStore::Options{.etags = etags},
                                                                            shared);
                                   });
                               }});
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

}  // namespace
}  // namespace drovane::test
