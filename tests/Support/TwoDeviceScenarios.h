#pragma once
// Two computers, each with its own vault folder and device id, keeping one vault in step through one remote: the
// scenarios every remote store must pass with the sync engine. A value-parameterised GoogleTest suite; include this
// header in exactly one .cpp of a test executable and instantiate it there with one line per store:
//
//   DROVANE_TWO_DEVICE_SCENARIOS(Folder, [] {
//       auto root = std::make_shared<TempDir>();  // kept alive by the opener
//       return RemoteOpener([root](int) { return std::make_shared<FolderStore>(root->path()); });
//   });
//
// The factory makes a fresh, empty remote for every test and returns its RemoteOpener (SyncComputer.h): called
// once per sync with the computer's number, it returns a new store over that remote. Whatever the factory starts
// (a server, a bare repository) it keeps alive in the opener. Each scenario starts from a first computer that
// pushes a vault of two items into the empty remote and a second computer that joins it through bootstrap.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "Support/SyncComputer.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "Sync/SyncState.h"
#include "VaultError.h"

namespace drovane::test {

struct TwoDeviceStoreFactory {
    std::string label;  // a test-name suffix: letters, digits and underscores
    std::function<RemoteOpener()> makeRemote;

    static std::string name(const testing::TestParamInfo<TwoDeviceStoreFactory>& info) { return info.param.label; }
};

inline void PrintTo(const TwoDeviceStoreFactory& factory, std::ostream* out) { *out << factory.label; }

#define DROVANE_TWO_DEVICE_SCENARIOS(Label, ...)                                                           \
    INSTANTIATE_TEST_SUITE_P(Label, TwoDeviceScenarios,                                                    \
                             testing::Values(::drovane::test::TwoDeviceStoreFactory{#Label, __VA_ARGS__}), \
                             ::drovane::test::TwoDeviceStoreFactory::name)

class TwoDeviceScenarios : public testing::TestWithParam<TwoDeviceStoreFactory> {
  protected:
    void SetUp() override {
        openRemote = GetParam().makeRemote();
        ASSERT_TRUE(openRemote);
        a = SyncComputer::withNewVault(0, folders / "a.vault", openRemote);
        alpha = a.add("alpha", "alpha-1");
        beta = a.add("beta", "beta-1");
        pushed = a.sync();
        b = SyncComputer::joining(1, folders / "b.vault", openRemote);
    }

    // The remote as the test sees it: every object's ETag.
    std::map<std::string, std::string> remoteETags() {
        auto view = openRemote(2);
        auto etags = view->list(RemotePaths::itemsPrefix);
        for (const std::string& path : {RemotePaths::header, RemotePaths::manifest})
            if (auto object = view->get(path)) etags[path] = object->etag;
        return etags;
    }

    // Both computers hold the same item files, byte for byte.
    void expectInStep() {
        EXPECT_EQ(a.itemFiles(), b.itemFiles());
        EXPECT_EQ(a.passwords(), b.passwords());
    }

    static bool contains(const std::vector<std::string>& values, const std::string& value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    }

    TempDir folders;
    RemoteOpener openRemote;
    SyncComputer a, b;
    UUID alpha, beta;
    SyncReport pushed;
};

TEST_P(TwoDeviceScenarios, InitialPushAndJoinSeeEveryItem) {
    EXPECT_EQ(pushed.pushed, 2);
    EXPECT_EQ(pushed.pulled, 0);
    EXPECT_EQ(pushed.conflicts, 0);
    EXPECT_EQ(pushed.generation, a.vault->manifest().generation);

    std::map<std::string, std::string> expected{{"alpha", "alpha-1"}, {"beta", "beta-1"}};
    EXPECT_EQ(b.passwords(), expected);
    EXPECT_EQ(b.vault->headerData(), a.vault->headerData());

    // Joined computers are in step: neither side transfers anything, and the remote is not written.
    auto before = remoteETags();
    SyncReport first = b.sync();
    EXPECT_EQ(first, (SyncReport{0, 0, 0, pushed.generation}));
    SyncReport second = a.sync();
    EXPECT_EQ(second, (SyncReport{0, 0, 0, pushed.generation}));
    EXPECT_EQ(remoteETags(), before);
    expectInStep();
}

TEST_P(TwoDeviceScenarios, EditsOnOneSideReachTheOther) {
    a.setPassword(alpha, "alpha-2");
    UUID gamma = a.add("gamma", "gamma-1");
    SyncReport sent = a.sync();
    EXPECT_EQ(sent.pushed, 2);
    EXPECT_GT(sent.generation, pushed.generation);

    SyncReport received = b.sync();
    EXPECT_EQ(received.pulled, 2);
    EXPECT_EQ(received.pushed, 0);
    EXPECT_EQ(received.conflicts, 0);
    EXPECT_EQ(b.passwords(),
              (std::map<std::string, std::string>{{"alpha", "alpha-2"}, {"beta", "beta-1"}, {"gamma", "gamma-1"}}));

    b.setPassword(gamma, "gamma-2");
    EXPECT_EQ(b.sync().pushed, 1);
    EXPECT_EQ(a.sync().pulled, 1);
    EXPECT_EQ(a.passwords()["gamma"], "gamma-2");
    expectInStep();
}

TEST_P(TwoDeviceScenarios, EditsOnBothSidesAreMergedWithNothingLost) {
    a.setPassword(alpha, "from-a");
    b.setPassword(alpha, "from-b");
    b.setPassword(beta, "beta-b");
    EXPECT_EQ(a.sync().pushed, 1);

    SyncReport merged = b.sync();
    EXPECT_EQ(merged.conflicts, 1);
    EXPECT_EQ(merged.pulled, 0);
    EXPECT_EQ(merged.pushed, 2);  // the merged alpha and beta

    SyncReport back = a.sync();
    EXPECT_EQ(back.pulled, 2);
    EXPECT_EQ(back.conflicts, 0);
    for (SyncComputer* computer : {&a, &b}) {
        auto values = computer->passwordValues(alpha);
        EXPECT_TRUE(contains(values, "from-a")) << computer->index;
        EXPECT_TRUE(contains(values, "from-b")) << computer->index;
        EXPECT_TRUE(contains(computer->tags(alpha), "conflict")) << computer->index;
        EXPECT_FALSE(contains(computer->tags(beta), "conflict")) << computer->index;
    }
    expectInStep();
}

TEST_P(TwoDeviceScenarios, DeletionReachesTheOtherSide) {
    a.remove(beta);
    EXPECT_EQ(a.sync().pushed, 1);
    EXPECT_EQ(b.sync().pulled, 1);
    EXPECT_EQ(b.passwords(), (std::map<std::string, std::string>{{"alpha", "alpha-1"}}));
    ASSERT_TRUE(b.vault->itemData(beta));
    EXPECT_TRUE(b.vault->overview(*b.vault->itemData(beta)).header.deleted());  // a tombstone, not a gap
    expectInStep();
}

TEST_P(TwoDeviceScenarios, PasswordChangeOnOneSideReachesTheOther) {
    a.vault->changePassword(password(SyncComputer::masterPassword), password("a new master password"), fastKDFParams());
    a.sync();
    b.sync();
    EXPECT_EQ(b.vault->headerData(), a.vault->headerData());

    auto reopened = VaultStore::open(b.folder, b.deviceID);
    EXPECT_THROW(reopened->unlock(password(SyncComputer::masterPassword)), VaultError);
    reopened->unlock(password("a new master password"));
    EXPECT_EQ(reopened->loadOverviews().items.size(), 2u);

    // The items stay readable and keep travelling after the change.
    b.setPassword(beta, "beta-2");
    b.sync();
    a.sync();
    EXPECT_EQ(a.passwords()["beta"], "beta-2");
    expectInStep();
}

TEST_P(TwoDeviceScenarios, LostManifestRaceIsRetried) {
    a.setPassword(alpha, "alpha-a");
    b.setPassword(beta, "beta-b");
    bool raced = false;
    SyncReport report = a.sync([&](const InterceptedCall& call) {
        if (raced || call.method != InterceptedCall::Method::put || call.path != RemotePaths::manifest) return;
        raced = true;
        b.sync();  // the other computer commits first
    });
    ASSERT_TRUE(raced);
    EXPECT_EQ(report.pulled, 1);
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_GE(report.pushed, 1);

    b.sync();
    EXPECT_EQ(b.passwords(), (std::map<std::string, std::string>{{"alpha", "alpha-a"}, {"beta", "beta-b"}}));
    expectInStep();
}

TEST_P(TwoDeviceScenarios, RollbackOfTheRemoteIsDetected) {
    auto view = openRemote(2);
    auto old = view->get(RemotePaths::manifest);
    ASSERT_TRUE(old);
    a.setPassword(alpha, "alpha-2");
    a.sync();
    b.sync();

    auto current = view->get(RemotePaths::manifest);
    view->put(RemotePaths::manifest, old->data, current->etag);  // the remote goes back to an older generation

    for (SyncComputer* computer : {&a, &b}) {
        uint64_t floor = computer->vault->loadSyncState().lastGeneration;
        ASSERT_GT(floor, pushed.generation);
        try {
            computer->sync();
            ADD_FAILURE() << "computer " << computer->index << " accepted a rolled-back remote";
        } catch (const VaultError& error) {
            EXPECT_EQ(error, VaultError::rollbackDetected(floor, pushed.generation));
        }
        EXPECT_EQ(computer->vault->loadSyncState().lastGeneration, floor) << "the floor stays";
    }
    EXPECT_EQ(b.passwords()["alpha"], "alpha-2");
}

TEST_P(TwoDeviceScenarios, SaveDuringARoundIsKept) {
    b.setPassword(alpha, "from-b");
    b.sync();

    bool saved = false;
    const std::string alphaPath = RemotePaths::item(alpha);
    SyncReport report = a.sync([&](const InterceptedCall& call) {
        if (saved || call.method != InterceptedCall::Method::get || call.path != alphaPath) return;
        saved = true;
        a.setPassword(alpha, "saved-during-sync");  // the user saves while the item is on its way down
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(report.conflicts, 1);
    auto values = a.passwordValues(alpha);
    EXPECT_TRUE(contains(values, "saved-during-sync"));
    EXPECT_TRUE(contains(values, "from-b"));

    b.sync();
    expectInStep();
}

TEST_P(TwoDeviceScenarios, SaveOfAnItemTheRoundHasPassedTravelsNextTime) {
    b.setPassword(alpha, "from-b");
    b.sync();

    bool saved = false;
    a.sync([&](const InterceptedCall& call) {
        if (saved || call.method != InterceptedCall::Method::put || call.path != RemotePaths::manifest) return;
        saved = true;
        a.setPassword(alpha, "saved-during-sync");  // after the round took alpha down, before it commits
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(a.passwords()["alpha"], "saved-during-sync");

    EXPECT_EQ(a.sync().pushed, 1);
    b.sync();
    EXPECT_EQ(b.passwords()["alpha"], "saved-during-sync");
    EXPECT_TRUE(contains(b.passwordValues(alpha), "from-b"));
    expectInStep();
}

TEST_P(TwoDeviceScenarios, ForgottenSyncStateMergesNothing) {
    // A lost "sync.json" leaves only the bytes to tell identical copies apart, whatever the store's ETags are.
    std::filesystem::remove(b.folder / SyncState::fileName);
    auto before = remoteETags();
    SyncReport report = b.sync();
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(report.pulled, 0);
    for (const UUID& id : {alpha, beta}) EXPECT_FALSE(contains(b.tags(id), "conflict"));
    EXPECT_EQ(remoteETags(), before) << "nothing needed writing";
    expectInStep();
}

// MARK: - A computer that only took the other's work

// a saves alpha and syncs, and is killed once the remote holds its edit, before it records anything.
inline void editAndSyncKilled(SyncComputer& a, const UUID& alpha, const std::string& value) {
    a.edit(alpha, [&](ItemOverview&, ItemDetails& details) {
        details.fields["password"] = value;
        details.fields["notes"] = value + " notes";
    });
    a.syncKilledBeforeWriting(Manifest::fileName);
}

// a sends its edit and is killed before recording it; b takes the copy and changes it; a's next sync takes b's copy
// as it is, whatever b changed: one computer only took the other's work, so there is nothing to merge.
TEST_P(TwoDeviceScenarios, ChangeOfAKilledComputersUploadIsNoConflict) {
    using Change = std::function<void(ItemOverview&, ItemDetails&)>;
    const std::pair<const char*, Change> changes[] = {
        {"the password alone", [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "from-b"; }},
        {"the notes", [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from b"; }},
        {"the username", [](ItemOverview& o, ItemDetails&) { o.username = "bob@example.com"; }},
        {"a URL", [](ItemOverview& o, ItemDetails&) { o.urls = {"https://b.example.com"}; }},
        {"the title", [](ItemOverview& o, ItemDetails&) { o.title = "alpha from b"; }},
        {"the notes and the password",
         [](ItemOverview&, ItemDetails& d) {
             d.fields["notes"] = "notes from b";
             d.fields["password"] = "from-b";
         }},
    };
    int round = 0;
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const std::string fromA = "from-a-" + std::to_string(++round);
        editAndSyncKilled(a, alpha, fromA);
        b.sync();
        ASSERT_EQ(b.vault->details(alpha).fields.at("password"), fromA);
        b.edit(alpha, change);
        const std::string changed = GitBlob::sha(*b.vault->itemData(alpha));
        b.sync();

        SyncReport report = a.sync();
        EXPECT_EQ(report.conflicts, 0);
        EXPECT_EQ(report.pulled, 1);
        EXPECT_EQ(report.pushed, 0);
        EXPECT_EQ(b.sync().conflicts, 0);
        EXPECT_EQ(GitBlob::sha(*a.vault->itemData(alpha)), changed) << "b's copy, as b made it";
        for (SyncComputer* computer : {&a, &b})
            EXPECT_FALSE(contains(computer->tags(alpha), "conflict")) << computer->index;
        expectInStep();
    }
}

// The same with b's clock an hour behind, then ahead: b's change, made on a's copy, is the later one whatever its
// time says, and stays current everywhere.
TEST_P(TwoDeviceScenarios, ChangeOfAKilledComputersUploadWinsWhateverTheClock) {
    for (double offset : {-3600.0, 3600.0}) {
        SCOPED_TRACE(offset);
        b.restart([offset] { return now() + offset; });
        const std::string value = offset < 0 ? "behind" : "ahead";
        editAndSyncKilled(a, alpha, "from-a-" + value);
        b.sync();
        b.setPassword(alpha, "from-b-" + value);
        b.sync();
        EXPECT_EQ(a.sync().conflicts, 0);
        EXPECT_EQ(b.sync().conflicts, 0);
        for (SyncComputer* computer : {&a, &b}) {
            EXPECT_EQ(computer->passwords()["alpha"], "from-b-" + value) << computer->index;
            EXPECT_TRUE(contains(computer->passwordValues(alpha), "from-a-" + value)) << computer->index;
            EXPECT_FALSE(contains(computer->tags(alpha), "conflict")) << computer->index;
        }
        expectInStep();
    }
}

// b's sync takes a's edit of alpha; the person saves alpha on b before that sync commits, and the program is killed
// after the sync wrote the local manifest, before its sync state. The save was made on the copy b took: when b starts
// again it goes up as a plain upload, not a merge.
TEST_P(TwoDeviceScenarios, SaveOverAPullAKillLeftUnrecordedIsNoConflict) {
    a.setPassword(alpha, "from-a");
    a.sync();
    bool saved = false;
    b.syncKilledBeforeWriting(SyncState::fileName, [&](const InterceptedCall& call) {
        if (saved || call.method != InterceptedCall::Method::put || call.path != RemotePaths::manifest) return;
        saved = true;
        b.setPassword(alpha, "saved-on-b");
    });
    ASSERT_TRUE(saved);
    SyncReport report = b.sync();
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(report.pushed, 1);
    EXPECT_EQ(a.sync().conflicts, 0);
    for (SyncComputer* computer : {&a, &b}) {
        EXPECT_EQ(computer->passwords()["alpha"], "saved-on-b") << computer->index;
        EXPECT_TRUE(contains(computer->passwordValues(alpha), "from-a")) << computer->index;
        EXPECT_FALSE(contains(computer->tags(alpha), "conflict")) << computer->index;
    }
    expectInStep();
}

}  // namespace drovane::test
