// Two computers syncing at the same moment through the real stores, each on a thread of its own with no lock between
// them: every round both edit one shared item (and one of their own) and sync, their rounds starting together. A
// busy remote may turn a sync away (another device's write lock, a lost compare-and-swap); the edit stays in the
// vault and goes with a later sync. Afterwards the computers sync in turn until nothing moves, and must hold the same
// item files with every value either of them saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "Model/ItemDetails.h"
#include "RealStoreRemotes.h"
#include "Support/SyncComputer.h"
#include "Sync/SyncError.h"

namespace drovane::test {
namespace {

struct ConcurrentStore {
    const char* label;
    std::function<RemoteOpener()> makeRemote;
    std::function<void()> startServer;  // the store's server, when it has one; throws when it does not start
};

void PrintTo(const ConcurrentStore& store, std::ostream* out) { *out << store.label; }

constexpr int computerCount = 2;
constexpr int rounds = 5;
// Every save of the shared item must survive, so its history may never need cutting.
static_assert(computerCount * rounds <= static_cast<int>(ItemDetails::historyCap));

// What one computer's thread did: the values it saved and how its syncs ended.
struct ThreadLog {
    std::vector<std::string> sharedValues;
    std::vector<std::string> ownValues;
    int syncs = 0;
    int turnedAway = 0;   // busy or a lost race: the remote was in use
    int overlapping = 0;  // syncs during which the other computer's sync was in flight too
    std::vector<std::string> failures;
};

bool busyRemote(const SyncError& error) { return error.isBusy() || error.isConflict(); }

std::string describe(const SyncError& error) {
    return "SyncError kind " + std::to_string(static_cast<int>(error.kind())) + " status " +
           std::to_string(error.status()) + ": " + error.what();
}

// Every pass syncs each computer in turn; done after a whole pass moves nothing. Returns the failure, if any.
std::optional<std::string> syncUntilQuiet(std::vector<SyncComputer>& computers) {
    for (int pass = 1; pass <= 6; ++pass) {
        bool quiet = true;
        for (SyncComputer& computer : computers) {
            try {
                const SyncReport report = computer.sync();
                quiet = quiet && report.pulled == 0 && report.pushed == 0 && report.conflicts == 0;
            } catch (const SyncError& error) {
                return "computer " + std::to_string(computer.index) + " fails to settle: " + describe(error);
            } catch (const std::exception& error) {
                return "computer " + std::to_string(computer.index) + " fails to settle: " + error.what();
            }
        }
        if (quiet) return std::nullopt;
    }
    return std::string("the computers never settle");
}

class ConcurrentSyncTest : public testing::TestWithParam<ConcurrentStore> {};

TEST_P(ConcurrentSyncTest, SyncsInFlightTogetherLoseNoSave) {
    const ConcurrentStore& store = GetParam();
    ASSERT_TRUE(serverStarted(store.startServer));
    TempDir dir;
    const RemoteOpener remote = store.makeRemote();
    std::vector<SyncComputer> computers;
    computers.push_back(SyncComputer::withNewVault(0, dir / "computer-0", remote));
    const UUID shared = computers[0].add("shared", "shared-initial");
    std::vector<UUID> own{computers[0].add("own-0", "own-0-initial")};
    computers[0].sync();
    computers.push_back(SyncComputer::joining(1, dir / "computer-1", remote));
    own.push_back(computers[1].add("own-1", "own-1-initial"));
    computers[1].sync();
    computers[0].sync();

    std::vector<ThreadLog> logs(computerCount);
    std::atomic<int> syncing = 0;
    std::barrier roundStart(computerCount);
    auto work = [&](int c) {
        SyncComputer& computer = computers[c];
        ThreadLog& log = logs[c];
        for (int round = 0; round < rounds; ++round) {
            roundStart.arrive_and_wait();
            try {
                const std::string suffix = std::to_string(c) + "-round-" + std::to_string(round);
                computer.setPassword(shared, "shared-" + suffix);
                log.sharedValues.push_back("shared-" + suffix);
                computer.setPassword(own[c], "own-" + suffix);
                log.ownValues.push_back("own-" + suffix);
                ++log.syncs;
                const bool otherAtStart = ++syncing > 1;
                bool otherDuring = otherAtStart;
                try {
                    computer.sync([&](const InterceptedCall&) { otherDuring = otherDuring || syncing.load() > 1; });
                } catch (const SyncError& error) {
                    if (!busyRemote(error))
                        log.failures.push_back("round " + std::to_string(round) + ": " + describe(error));
                    else
                        ++log.turnedAway;
                } catch (const std::exception& error) {
                    log.failures.push_back("round " + std::to_string(round) + ": " + error.what());
                }
                --syncing;
                if (otherDuring) ++log.overlapping;
            } catch (const std::exception& error) {
                log.failures.push_back("round " + std::to_string(round) + ", editing: " + error.what());
            }
        }
    };
    const auto started = std::chrono::steady_clock::now();
    { std::jthread zero(work, 0), one(work, 1); }
    const auto concurrentSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    for (int c = 0; c < computerCount; ++c) {
        for (const std::string& failure : logs[c].failures) ADD_FAILURE() << "computer " << c << " " << failure;
        std::cout << "computer " << c << ": " << logs[c].syncs << " syncs, " << logs[c].overlapping
                  << " overlapping the other's, " << logs[c].turnedAway << " turned away by a busy remote\n";
    }
    std::cout << "concurrent rounds took " << concurrentSeconds << " s\n";

    const std::optional<std::string> settling = syncUntilQuiet(computers);
    ASSERT_FALSE(settling) << *settling;

    EXPECT_EQ(computers[1].itemFiles(), computers[0].itemFiles());
    for (SyncComputer& computer : computers) {
        const std::vector<std::string> sharedHeld = computer.passwordValues(shared);
        for (const ThreadLog& log : logs)
            for (const std::string& value : log.sharedValues)
                EXPECT_NE(std::find(sharedHeld.begin(), sharedHeld.end(), value), sharedHeld.end())
                    << "computer " << computer.index << " lost " << value;
        for (int c = 0; c < computerCount; ++c) {
            const std::vector<std::string> ownHeld = computer.passwordValues(own[c]);
            for (const std::string& value : logs[c].ownValues)
                EXPECT_NE(std::find(ownHeld.begin(), ownHeld.end(), value), ownHeld.end())
                    << "computer " << computer.index << " lost " << value;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealStores, ConcurrentSyncTest,
                         testing::Values(ConcurrentStore{"Folder", folderRemote, nullptr},
                                         ConcurrentStore{"Git", gitRemote, nullptr},
                                         ConcurrentStore{"ApacheWebDAV", webDAVRemote, startApache},
                                         ConcurrentStore{"CephRGW", cephRemote, startCeph}),
                         [](const testing::TestParamInfo<ConcurrentStore>& info) { return info.param.label; });

}  // namespace
}  // namespace drovane::test
