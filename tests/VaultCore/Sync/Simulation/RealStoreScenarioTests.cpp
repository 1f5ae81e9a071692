// Scripted schedules through the real stores: merges that once lost values.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RealStoreRemotes.h"
#include "Support/SyncComputer.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/SyncEngine.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

struct ScenarioStore {
    const char* label;
    std::function<RemoteOpener()> makeRemote;
    std::function<void()> startServer;
    bool publishesAtBatchEnd;  // uploads land only when the sync's batch ends (Git)
};

void PrintTo(const ScenarioStore& store, std::ostream* out) { *out << store.label; }

class RealStoreScenarioTest : public testing::TestWithParam<ScenarioStore> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(serverStarted(GetParam().startServer));
        openRemote = GetParam().makeRemote();
    }

    // One clock for every computer, a second further at every reading: the order of the script is the order of time.
    // A computer's clock may stand `behind` seconds back.
    WallClock clock(double behind = 0) {
        return [ticks = ticks_, behind] { return 1'800'000'000.0 + static_cast<double>(++*ticks) - behind; };
    }

    // Computer 0 makes the vault with item x and pushes it; the others join. Computer `lagging`'s clock is an hour
    // behind.
    void startComputers(int count, int lagging = -1) {
        for (int c = 0; c < count; ++c) {
            fs::path folder = folders / ("computer-" + std::to_string(c));
            WallClock computerClock = clock(c == lagging ? 3600 : 0);
            if (c == 0) {
                computers.push_back(SyncComputer::withNewVault(opener(c), folder, openRemote, computerClock));
                x = computers[0].add("x", "x-0");
                computers[0].sync();
            } else {
                computers.push_back(
                    SyncComputer::joining(opener(c), folder, openRemote, SyncComputer::masterPassword, computerClock));
            }
        }
    }

    // A remote of its own for every computer and every start of it (a Git work tree is per computer).
    int opener(int computer) { return computer + 10 * restarts_[computer]++; }

    // Saves `fields` over computer c's copy of `id`.
    void save(int c, const UUID& id, const ItemFields& fields) {
        SyncComputer& computer = computers[c];
        auto bytes = computer.vault->itemData(id);
        ASSERT_TRUE(bytes);
        ItemDetails details = computer.vault->details(id);
        for (const auto& [key, value] : fields) details.fields[key] = value;
        computer.vault->save(computer.vault->overview(*bytes).overview, details);
    }
    // Saves password "<name>" and notes "<name> notes".
    void saveValue(int c, const UUID& id, const std::string& name) {
        save(c, id, {{"password", name}, {"notes", name + " notes"}});
    }

    // Every computer syncs in turn until a whole pass moves nothing.
    void syncUntilQuiet() {
        for (int pass = 0; pass < 6; ++pass) {
            bool quiet = true;
            for (SyncComputer& computer : computers) {
                SyncReport report = computer.sync();
                quiet = quiet && report.pulled == 0 && report.pushed == 0 && report.conflicts == 0;
            }
            if (quiet) return;
        }
        FAIL() << "the computers never settle";
    }

    // The values computer c holds for `field` of `id`, current and in the history.
    std::set<std::string> valuesOf(int c, const UUID& id, const std::string& field) {
        ItemDetails details = computers[c].vault->details(id);
        std::set<std::string> values;
        if (auto current = details.fields.find(field); current != details.fields.end()) values.insert(current->second);
        for (const SecretRevision& revision : details.history)
            if (revision.field == field) values.insert(revision.value);
        return values;
    }

    // Every computer holds `value` as the current or an earlier value of `field`.
    void expectEverywhere(const UUID& id, const std::string& field, const std::string& value) {
        for (size_t c = 0; c < computers.size(); ++c)
            EXPECT_TRUE(valuesOf(static_cast<int>(c), id, field).contains(value))
                << "computer " << c << " lost " << field << " " << value;
    }

    TempDir folders;
    RemoteOpener openRemote;
    std::vector<SyncComputer> computers;
    UUID x;

  private:
    std::shared_ptr<std::atomic<int64_t>> ticks_ = std::make_shared<std::atomic<int64_t>>(0);
    std::map<int, int> restarts_;
};

// Five computers share x. D saves it nine times offline; B, C and E once each; A last, and A syncs first. B, C and E
// merge in turn, each merge keeping A's fields with that computer's values in front of the history; D merges last
// and loses on time. The merges cut nothing, so B's password and notes are still on every computer.
TEST_P(RealStoreScenarioTest, MergeOfALongOfflineHistoryKeepsEveryUnseenValue) {
    startComputers(5);
    enum { A, B, C, D, E };
    for (int i = 1; i <= 9; ++i) saveValue(D, x, "d" + std::to_string(i));
    saveValue(B, x, "b");
    saveValue(C, x, "c");
    saveValue(E, x, "e");
    saveValue(A, x, "a");
    for (int c : {A, B, C, E}) computers[c].sync();
    EXPECT_EQ(computers[D].sync().conflicts, 1);
    syncUntilQuiet();

    for (const char* value : {"a", "b", "c", "e", "d9"}) {
        expectEverywhere(x, "password", value);
        expectEverywhere(x, "notes", std::string(value) + " notes");
    }
    EXPECT_EQ(computers[B].vault->details(x).fields.at("password"), "a");
}

// B, C and D save x offline; A saves later and syncs; the merges of B, C and D put their values in front of the remote
// copy's history. A then saves nine more times offline, changing only the password, which the merged remote copy
// left as A had it: the merge takes A's password without a conflict, and the remote copy's history, which alone holds
// B's, C's and D's values, is carried over.
TEST_P(RealStoreScenarioTest, MergeKeepsValuesOnlyTheLosersHistoryHolds) {
    startComputers(4);
    enum { A, B, C, D };
    saveValue(B, x, "b");
    saveValue(C, x, "c");
    saveValue(D, x, "d");
    saveValue(A, x, "a");
    for (int c : {A, B, C, D}) computers[c].sync();
    for (int i = 1; i <= 9; ++i) save(A, x, {{"password", "a" + std::to_string(i)}});
    EXPECT_EQ(computers[A].sync().conflicts, 0);
    syncUntilQuiet();

    for (const char* value : {"b", "c", "d"}) {
        expectEverywhere(x, "password", value);
        expectEverywhere(x, "notes", std::string(value) + " notes");
    }
    EXPECT_EQ(computers[C].vault->details(x).fields.at("password"), "a9");
}

// B saves x offline with twelve more fields and a new password; A saves the same fields later and wins. All fourteen
// of B's values become new revisions, kept whatever the history's cap, in the order of their keys; A's own earlier
// values, which its saves showed, make room for them.
TEST_P(RealStoreScenarioTest, MergeKeepsEveryNewRevisionWhateverTheCap) {
    startComputers(2);
    enum { A, B };
    auto fields = [](const std::string& prefix) {
        ItemFields many{{"password", prefix + "-password"}, {"notes", prefix + " notes"}};
        for (int i = 10; i < 22; ++i) many["field" + std::to_string(i)] = prefix + std::to_string(i);
        return many;
    };
    for (int i = 1; i <= 3; ++i) save(A, x, {{"password", "a-old" + std::to_string(i)}});
    save(B, x, fields("b"));
    save(A, x, fields("a"));
    computers[A].sync();
    EXPECT_EQ(computers[B].sync().conflicts, 1);
    syncUntilQuiet();

    for (const auto& [key, value] : fields("b")) expectEverywhere(x, key, value);
    ItemDetails merged = computers[A].vault->details(x);
    ASSERT_EQ(merged.history.size(), 14u);
    EXPECT_EQ(merged.history[0].field, "field10") << "the new revisions first, in the order of their keys";
    EXPECT_EQ(merged.history[13].field, "password");
}

// A merge is stamped with its own time. C, whose clock is an hour behind, takes the merge of A's and B's saves and
// edits it: its edit bears an earlier time than the merge it was made on, yet it built on the merge, so it is no
// conflict, and it stays the current value everywhere.
TEST_P(RealStoreScenarioTest, EditOfATakenMergeIsNoConflictThoughItsClockIsBehind) {
    startComputers(3, 2);
    enum { A, B, C };
    saveValue(A, x, "a");
    saveValue(B, x, "b");
    computers[A].sync();
    EXPECT_EQ(computers[B].sync().conflicts, 1);
    computers[C].sync();
    saveValue(C, x, "c");
    EXPECT_EQ(computers[C].sync().conflicts, 0);
    for (int c : {A, B}) EXPECT_EQ(computers[c].sync().conflicts, 0);
    syncUntilQuiet();
    for (int c : {A, B, C}) EXPECT_EQ(computers[c].vault->details(x).fields.at("password"), "c") << "computer " << c;
    for (const char* value : {"a", "b"}) expectEverywhere(x, "password", value);
}

INSTANTIATE_TEST_SUITE_P(Scripted, RealStoreScenarioTest,
                         testing::Values(ScenarioStore{"Folder", folderRemote, nullptr, false},
                                         ScenarioStore{"Git", gitRemote, nullptr, true},
                                         ScenarioStore{"ApacheWebDAV", webDAVRemote, startApache, false},
                                         ScenarioStore{"CephRGW", cephRemote, startCeph, false}),
                         [](const testing::TestParamInfo<ScenarioStore>& info) { return info.param.label; });

}  // namespace
}  // namespace drovane::test
