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
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Model/ItemFileHeader.h"
#include "Model/Manifest.h"
#include "Store/AtomicFile.h"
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

    // Whether the store is cheap enough to try every case of a table (memory and folder); a server or Git tries a
    // share of them, each case in turn.
    bool triesEveryCase() const {
        const std::string& label = GetParam().label;
        return label.rfind("Memory", 0) == 0 || label == "BatchingMemory" || label == "Folder";
    }
    bool triesCase(int number) const { return triesEveryCase() || number % 4 == 0; }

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

// MARK: - The sync's merge against the copy both computers last held

// One side's change of an item carrying a user name, two addresses, two tags, a password and notes.
struct SideChange {
    const char* name;
    std::function<void(ItemOverview&, ItemDetails&)> change;
};

inline const SideChange sideChanges[] = {
    {"password", [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "new password"; }},
    {"notes", [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "new notes"; }},
    {"username", [](ItemOverview& o, ItemDetails&) { o.username = "new@example.com"; }},
    {"title", [](ItemOverview& o, ItemDetails&) { o.title = "new title"; }},
    {"removes an address", [](ItemOverview& o, ItemDetails&) { o.urls = {"https://one.example.com"}; }},
    {"removes a tag", [](ItemOverview& o, ItemDetails&) { o.tags = {"one"}; }},
    {"adds a tag", [](ItemOverview& o, ItemDetails&) { o.tags.push_back("three"); }},
};

// A new item both computers hold, made by `maker` and taken by `taker`.
inline UUID sharedItem(SyncComputer& maker, SyncComputer& taker) {
    ItemOverview overview = loginOverview("shared", UUID::random());
    overview.username = "old@example.com";
    overview.urls = {"https://one.example.com", "https://two.example.com"};
    overview.tags = {"one", "two"};
    overview.createdAt = overview.updatedAt = maker.clock();
    const UUID id = maker.vault->save(overview, loginDetails("old password", "old notes")).id();
    maker.sync();
    taker.sync();
    return id;
}

// Whether `computer` holds the item as `change` left it.
inline bool showsChange(SyncComputer& computer, const UUID& id, const std::string& change) {
    const VaultStore::ItemCopy copy = computer.vault->readForEdit(id);
    auto hasTag = [&](const std::string& tag) {
        return std::find(copy.overview.tags.begin(), copy.overview.tags.end(), tag) != copy.overview.tags.end();
    };
    if (change == "password") return copy.details.fields.at("password") == "new password";
    if (change == "notes") return copy.details.fields.at("notes") == "new notes";
    if (change == "username") return copy.overview.username == "new@example.com";
    if (change == "title") return copy.overview.title == "new title";
    if (change == "removes an address")
        return copy.overview.urls == std::vector<std::string>{"https://one.example.com"};
    if (change == "removes a tag") return hasTag("one") && !hasTag("two");
    return hasTag("three");
}

// a and b change different things of one item before either syncs, with b's clock an hour ahead or behind. Whoever
// syncs first, both end with both changes, every removal kept, no "conflict" tag, and the same file.
TEST_P(TwoDeviceScenarios, ChangesOfDifferentFieldsMeetWithoutAConflictWhateverTheClocks) {
    const std::pair<const char*, const char*> pairs[] = {
        {"password", "notes"}, {"password", "removes an address"}, {"removes a tag", "password"},
        {"username", "title"}, {"removes a tag", "adds a tag"},
    };
    int tried = 0;
    for (double offset : {3600.0, -3600.0}) {
        b.restart([offset] { return now() + offset; });
        for (bool aFirst : {true, false}) {
            for (const auto& [aChange, bChange] : pairs) {
                if (!triesCase(++tried)) continue;
                const std::string label = std::string(aChange) + " / " + bChange +
                                          (aFirst ? ", a first" : ", b first") + ", b " +
                                          (offset > 0 ? "ahead" : "behind");
                const UUID id = sharedItem(a, b);
                auto changeOf = [](const char* name) {
                    return std::find_if(std::begin(sideChanges), std::end(sideChanges),
                                        [&](const SideChange& c) { return std::string(c.name) == name; })
                        ->change;
                };
                a.edit(id, changeOf(aChange));
                b.edit(id, changeOf(bChange));
                SyncComputer &first = aFirst ? a : b, &second = aFirst ? b : a;
                first.sync();
                EXPECT_EQ(second.sync().conflicts, 0) << label;
                first.sync();
                for (SyncComputer* computer : {&a, &b}) {
                    EXPECT_TRUE(showsChange(*computer, id, aChange)) << label << " on " << computer->index;
                    EXPECT_TRUE(showsChange(*computer, id, bChange)) << label << " on " << computer->index;
                    EXPECT_FALSE(contains(computer->tags(id), "conflict")) << label << " on " << computer->index;
                }
                EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id)) << label;
                // What each save replaced stays in the history.
                if (std::string(aChange) == "password" || std::string(bChange) == "password") {
                    EXPECT_TRUE(contains(a.passwordValues(id), "old password")) << label;
                }
            }
        }
    }
}

// Both change the password: the later save's value is current, the other's in the history, the item tagged, and a
// change only one made (the notes) stays current.
TEST_P(TwoDeviceScenarios, AFieldBothChangedKeepsBothValuesAndIsTagged) {
    for (double offset : {3600.0, -3600.0}) {
        b.restart([offset] { return now() + offset; });
        const UUID id = sharedItem(a, b);
        a.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "from-a"; });
        b.edit(id, [](ItemOverview& o, ItemDetails& d) {
            d.fields["password"] = "from-b";
            o.tags = {"one"};
        });
        a.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from a"; });
        a.sync();
        EXPECT_EQ(b.sync().conflicts, 1);
        a.sync();
        const std::string later = offset > 0 ? "from-b" : "from-a", earlier = offset > 0 ? "from-a" : "from-b";
        for (SyncComputer* computer : {&a, &b}) {
            const std::vector<std::string> values = computer->passwordValues(id);
            EXPECT_EQ(values.front(), later) << offset;
            EXPECT_TRUE(contains(values, earlier)) << offset;
            EXPECT_TRUE(contains(values, "old password")) << offset;
            EXPECT_TRUE(contains(computer->tags(id), "conflict")) << offset;
            EXPECT_FALSE(contains(computer->tags(id), "two")) << offset << ": the removal stays";
            EXPECT_EQ(computer->vault->details(id).fields.at("notes"), "notes from a") << offset;
        }
        EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id));
    }
}

// a deletes an item that b changes before either has seen the other's work: the deletion never saw b's change, so the
// item comes back on both computers, b's change current and the item tagged, whatever the clocks say and whoever
// syncs first. What the deleted copy held stays in the history.
TEST_P(TwoDeviceScenarios, AnEditTheDeletionNeverSawComesBackWhateverTheClocks) {
    int tried = 0;
    for (double offset : {3600.0, -3600.0, 0.0}) {
        a.restart([offset] { return now() + offset; });
        for (bool aFirst : {true, false}) {
            ++tried;  // elsewhere the deleting clock ahead with the deletion synced first, and agreeing clocks
            if (!triesEveryCase() && tried != 1 && tried != 6) continue;
            const std::string label =
                std::string(aFirst ? "a first" : "b first") + ", a's clock " + std::to_string(offset);
            const UUID id = sharedItem(a, b);
            a.remove(id);
            b.edit(id, [](ItemOverview&, ItemDetails& d) {
                d.fields["password"] = "from-b";
                d.fields["notes"] = "notes from b";
            });
            SyncComputer &first = aFirst ? a : b, &second = aFirst ? b : a;
            first.sync();
            EXPECT_EQ(second.sync().conflicts, 1) << label;
            first.sync();
            for (SyncComputer* computer : {&a, &b}) {
                ASSERT_FALSE(ItemFileHeader::decode(*computer->vault->itemData(id)).deleted())
                    << label << " on " << computer->index;
                const std::vector<std::string> values = computer->passwordValues(id);
                EXPECT_EQ(values.front(), "from-b") << label << " on " << computer->index;
                EXPECT_TRUE(contains(values, "old password")) << label << " on " << computer->index;
                EXPECT_EQ(computer->vault->details(id).fields.at("notes"), "notes from b") << label;
                EXPECT_TRUE(contains(computer->tags(id), "conflict")) << label << " on " << computer->index;
            }
            EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id)) << label;
        }
    }
}

// a takes b's change of an item and then deletes it: the deletion was made on the change and stays on both computers,
// whatever the clocks say.
TEST_P(TwoDeviceScenarios, ADeletionMadeOnTheChangeStaysWhateverTheClocks) {
    for (double offset : {3600.0, -3600.0}) {
        b.restart([offset] { return now() + offset; });
        const UUID id = sharedItem(a, b);
        b.setPassword(id, "from-b");
        b.sync();
        a.sync();
        a.remove(id);
        a.sync();
        EXPECT_EQ(b.sync().conflicts, 0) << offset;
        for (SyncComputer* computer : {&a, &b})
            EXPECT_TRUE(ItemFileHeader::decode(*computer->vault->itemData(id)).deleted())
                << offset << " on " << computer->index;
        EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id)) << offset;
    }
}

// Computers offline since one copy of an item each change it (a its title, c its user name, d removes an address)
// while b changes its notes and syncs again and again: a comes back after 11 of b's uploads, c after 20 and d after 50,
// more than a copy's record names earlier copies. The copy each last held is no longer named by b's, yet both were
// made on it: each merges field by field against it, and every change ends current everywhere, untagged.
TEST_P(TwoDeviceScenarios, ComputersOfflineWhileTheOtherUploadsManyTimesStillMergeFieldByField) {
    const std::string& label = GetParam().label;
    const bool everyCount = label == "Folder" || label == "GitBareRepository";  // the others come back after 11 only
    const UUID id = sharedItem(a, b);
    a.edit(id, [](ItemOverview& o, ItemDetails&) { o.title = "title from a"; });
    std::map<int, SyncComputer*> comingBack{{11, &a}};
    SyncComputer c, d;
    if (everyCount) {
        c = SyncComputer::joining(3, folders / "c.vault", openRemote);
        d = SyncComputer::joining(4, folders / "d.vault", openRemote);
        c.edit(id, [](ItemOverview& o, ItemDetails&) { o.username = "c@example.com"; });
        d.edit(id, [](ItemOverview& o, ItemDetails&) { o.urls = {"https://one.example.com"}; });
        comingBack.insert({{20, &c}, {50, &d}});
    }
    std::vector<SyncComputer*> computers{&a, &b};
    for (int upload = 1; upload <= (everyCount ? 50 : 11); ++upload) {
        b.edit(id, [&](ItemOverview&, ItemDetails& details) {
            details.fields["notes"] = "notes " + std::to_string(upload);
        });
        b.sync();
        if (auto back = comingBack.find(upload); back != comingBack.end()) {
            EXPECT_EQ(back->second->sync().conflicts, 0) << "after " << upload << " uploads";
            if (back->second != &a) computers.push_back(back->second);
            b.sync();
        }
    }
    for (SyncComputer* computer : computers) EXPECT_EQ(computer->sync().conflicts, 0) << computer->index;
    const VaultStore::ItemCopy last = b.vault->readForEdit(id);
    EXPECT_EQ(last.overview.title, "title from a");
    EXPECT_EQ(last.details.fields.at("notes"), "notes " + std::to_string(everyCount ? 50 : 11));
    if (everyCount) {
        EXPECT_EQ(last.overview.username, "c@example.com");
        EXPECT_EQ(last.overview.urls, std::vector<std::string>{"https://one.example.com"});
    }
    for (SyncComputer* computer : computers) {
        EXPECT_EQ(computer->vault->itemData(id), b.vault->itemData(id)) << computer->index;
        EXPECT_FALSE(contains(computer->tags(id), "conflict")) << computer->index;
    }
}

// a and b both delete an item before either has seen the other's deletion: the two agree, so the merge is no conflict.
// The item stays deleted on both, its tombstone untagged: the second to sync takes the remote's deletion and sends
// nothing back, counting no conflict and nothing taken in, so no program has anything to reload for it, whatever the
// clocks and whoever syncs first.
TEST_P(TwoDeviceScenarios, TwoDeletionsMeetingAreNoConflict) {
    for (double offset : {3600.0, -3600.0}) {
        b.restart([offset] { return now() + offset; });
        for (bool aFirst : {true, false}) {
            const std::string label =
                std::string(aFirst ? "a first" : "b first") + ", b's clock " + std::to_string(offset);
            const UUID id = sharedItem(a, b);
            a.remove(id);
            b.remove(id);
            SyncComputer &first = aFirst ? a : b, &second = aFirst ? b : a;
            first.sync();
            const SyncReport merged = second.sync();
            EXPECT_EQ(merged.conflicts, 0) << label;
            EXPECT_EQ(merged.pulled, 0) << label;
            EXPECT_EQ(merged.pushed, 0) << label << ": the remote's deletion stands";
            EXPECT_EQ(first.sync().conflicts, 0) << label;
            for (SyncComputer* computer : {&a, &b}) {
                const Bytes file = *computer->vault->itemData(id);
                EXPECT_TRUE(ItemFileHeader::decode(file).deleted()) << label << " on " << computer->index;
                EXPECT_FALSE(contains(computer->vault->overview(file).overview.tags, "conflict"))
                    << label << " on " << computer->index;
            }
            EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id)) << label;
        }
    }
}

// Where no common copy is known (b's kept copies are gone), a deletion meets an edit as it always did: the later one
// wins whole. A later deletion stays, the edit's values kept in the tombstone's history; a later edit brings the item
// back, tagged.
TEST_P(TwoDeviceScenarios, WithoutACommonCopyADeletionMeetsAnEditOnTheirTimes) {
    for (double offset : {3600.0, -3600.0}) {
        a.restart([offset] { return now() + offset; });
        const UUID id = sharedItem(a, b);
        a.remove(id);
        b.setPassword(id, "from-b");
        a.sync();
        std::filesystem::remove_all(b.folder / "sync.base");
        b.sync();
        a.sync();
        for (SyncComputer* computer : {&a, &b}) {
            const bool live = ItemFileHeader::decode(*computer->vault->itemData(id)).deleted() == false;
            EXPECT_EQ(live, offset < 0) << offset << " on " << computer->index;
            if (live) {
                EXPECT_EQ(computer->passwords()["shared"], "from-b");
                EXPECT_TRUE(contains(computer->tags(id), "conflict"));
            }
        }
        EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id));
    }
}

// Where no common copy is known (the vault was connected afresh, or an older program saved over the one kept), the
// later copy wins whole as before: nothing is lost, and the item is tagged.
TEST_P(TwoDeviceScenarios, WithoutACommonCopyTheLaterCopyWinsWholeAndIsTagged) {
    const UUID id = sharedItem(a, b);
    a.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "from-a"; });
    b.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from b"; });
    std::filesystem::remove_all(b.folder / "sync.base");
    a.sync();
    EXPECT_EQ(b.sync().conflicts, 1);
    a.sync();
    for (SyncComputer* computer : {&a, &b}) {
        const ItemDetails details = computer->vault->details(id);
        EXPECT_EQ(details.fields.at("notes"), "notes from b") << "b's copy is the later";
        EXPECT_TRUE(contains(computer->passwordValues(id), "from-a"));
        EXPECT_TRUE(contains(computer->tags(id), "conflict"));
    }
}

// Three computers change three fields of one item before any syncs; in every order of their syncs all three changes
// end current everywhere, with no tag.
TEST_P(TwoDeviceScenarios, ThreeComputersChangingDifferentFieldsEndWithEveryChangeInAnyOrder) {
    SyncComputer c = SyncComputer::joining(3, folders / "c.vault", openRemote);
    std::array<SyncComputer*, 3> computers{&a, &b, &c};
    const char* changes[] = {"password", "notes", "removes a tag"};
    std::array<int, 3> order{0, 1, 2};
    int tried = 0;
    do {
        if (!triesCase(tried++) && tried != 6) continue;  // elsewhere the first and the last order
        const UUID id = sharedItem(a, b);
        c.sync();
        for (int i = 0; i < 3; ++i)
            for (const SideChange& change : sideChanges)
                if (std::string(change.name) == changes[i]) computers[i]->edit(id, change.change);
        for (int pass = 0; pass < 2; ++pass)
            for (int i : order) EXPECT_EQ(computers[i]->sync().conflicts, 0);
        for (SyncComputer* computer : computers) {
            for (const char* change : changes) EXPECT_TRUE(showsChange(*computer, id, change)) << change;
            EXPECT_FALSE(contains(computer->tags(id), "conflict"));
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// b is killed at each step of keeping the common copy: in its save, before the kept copy or the item file is written,
// and in its sync, before the merged item file, the manifest or the sync state that names the merge. Once b runs
// again, both changes are current on both computers, untagged.
TEST_P(TwoDeviceScenarios, AKillAtAnyStepOfKeepingTheCommonCopyLosesNothing) {
    const std::string steps[] = {"kept copy", "item file", "merged item file", Manifest::fileName, SyncState::fileName};
    for (const std::string& step : steps) {
        const UUID id = sharedItem(a, b);
        const std::string itemFile = "items/" + id.uuidString() + ".vitem";
        auto bEdits = [&] { b.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from b"; }); };
        a.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "from-a"; });
        a.sync();
        if (step == "kept copy" || step == "item file") {
            {
                AtomicFile::ScopedWriteHook kill([&](const std::filesystem::path& path) {
                    const bool kept = path.parent_path().parent_path().filename() == "sync.base";
                    if (step == "kept copy" ? kept : path == b.folder / itemFile) throw std::runtime_error("killed");
                });
                EXPECT_ANY_THROW(bEdits()) << step;
            }
            b.restart();
            bEdits();
        } else {
            bEdits();
            b.syncKilledBeforeWriting(step == "merged item file" ? itemFile : step);
        }
        b.sync();
        a.sync();
        for (SyncComputer* computer : {&a, &b}) {
            const ItemDetails details = computer->vault->details(id);
            EXPECT_EQ(details.fields.at("password"), "from-a") << step << " on " << computer->index;
            EXPECT_EQ(details.fields.at("notes"), "notes from b") << step << " on " << computer->index;
            EXPECT_FALSE(contains(computer->tags(id), "conflict")) << step << " on " << computer->index;
        }
        EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id)) << step;
    }
}

// a changes the password and b the notes (and removes a tag), both before syncing; a syncs. b's sync merges the two
// and, just before it commits (on Git: before its push), a changes the title and syncs: b's commit is refused and its
// round runs again, meeting a's newer copy. The retried round merges against a copy both computers held, as a calm run
// does: every change is current on both computers, the removal stays, and nothing is tagged.
TEST_P(TwoDeviceScenarios, AChangeMadeWhileAMergeWaitsToCommitIsKept) {
    const UUID id = sharedItem(a, b);
    a.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "from-a"; });
    b.edit(id, [](ItemOverview& o, ItemDetails& d) {
        d.fields["notes"] = "notes from b";
        o.tags = {"one"};
    });
    a.sync();
    int manifestReads = 0;
    bool changed = false;
    SyncReport report = b.sync([&](const InterceptedCall& call) {
        if (call.path != RemotePaths::manifest) return;
        if (call.method == InterceptedCall::Method::get) ++manifestReads;
        if (changed || call.method != InterceptedCall::Method::put) return;
        changed = true;
        a.edit(id, [](ItemOverview& o, ItemDetails&) { o.title = "title from a"; });
        a.sync();
    });
    ASSERT_TRUE(changed);
    EXPECT_GE(manifestReads, 2) << "b's round ran again";
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(a.sync().conflicts, 0);
    for (SyncComputer* computer : {&a, &b}) {
        const VaultStore::ItemCopy copy = computer->vault->readForEdit(id);
        EXPECT_EQ(copy.details.fields.at("password"), "from-a") << computer->index;
        EXPECT_EQ(copy.details.fields.at("notes"), "notes from b") << computer->index;
        EXPECT_EQ(copy.overview.title, "title from a") << computer->index;
        EXPECT_EQ(copy.overview.tags, std::vector<std::string>{"one"}) << computer->index;
    }
    EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id));
}

// b changes a field of an item and its sync is killed right after its upload returned: the remote may hold b's copy
// while b's sync state still names the copy before it. b changes the same field again; a syncs, changes the notes and
// syncs. b's next sync merges against the copy it uploaded, which a's change was made on: b's latest value stays
// current (an address b removed stays removed), a's notes too, and nothing is tagged.
TEST_P(TwoDeviceScenarios, AKillRightAfterAnUploadKeepsTheLaterChangeOfTheSameField) {
    struct Case {
        const char* name;
        std::function<void(ItemOverview&, ItemDetails&)> first, second;
        std::function<bool(const VaultStore::ItemCopy&)> showsSecond;
    };
    const Case cases[] = {
        {"password", [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "first from b"; },
         [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "second from b"; },
         [](const VaultStore::ItemCopy& copy) { return copy.details.fields.at("password") == "second from b"; }},
        {"address", [](ItemOverview& o, ItemDetails&) { o.urls.push_back("https://three.example.com"); },
         [](ItemOverview& o, ItemDetails&) { o.urls.pop_back(); },
         [](const VaultStore::ItemCopy& copy) {
             return copy.overview.urls ==
                    std::vector<std::string>{"https://one.example.com", "https://two.example.com"};
         }},
    };
    for (const Case& item : cases) {
        const UUID id = sharedItem(a, b);
        b.edit(id, item.first);
        b.syncKilledAfter(InterceptedCall::Method::put, RemotePaths::item(id));
        b.edit(id, item.second);
        a.sync();
        a.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from a"; });
        a.sync();
        EXPECT_EQ(b.sync().conflicts, 0) << item.name;
        EXPECT_EQ(a.sync().conflicts, 0) << item.name;
        for (SyncComputer* computer : {&a, &b}) {
            const VaultStore::ItemCopy copy = computer->vault->readForEdit(id);
            EXPECT_TRUE(item.showsSecond(copy)) << item.name << " on " << computer->index;
            EXPECT_EQ(copy.details.fields.at("notes"), "notes from a") << item.name << " on " << computer->index;
            EXPECT_FALSE(contains(copy.overview.tags, "conflict")) << item.name << " on " << computer->index;
        }
        EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id)) << item.name;
    }
}

// b's sync reads an item to send it, and b saves the item again before the upload: the sync sends the copy saved, not
// the one it read, so that b's later copies name what the remote held. Here b's sync first meets the copy a killed
// sync of b left on the remote (on a store that publishes each upload), and b saves while that sync fetches it. a then
// takes b's copy and changes the notes: the two merge against the copy b really sent, b's last password current, a's
// notes too, and nothing is tagged.
TEST_P(TwoDeviceScenarios, ASaveWhileTheSyncSendsTheItemIsSentInstead) {
    const UUID id = sharedItem(a, b);
    b.setPassword(id, "first from b");
    b.syncKilledAfter(InterceptedCall::Method::put, RemotePaths::item(id));
    b.setPassword(id, "second from b");
    bool saved = false;
    b.sync([&](const InterceptedCall& call) {
        if (saved || call.method != InterceptedCall::Method::get || call.path != RemotePaths::item(id)) return;
        saved = true;
        b.setPassword(id, "third from b");
    });
    // A batching store publishes nothing of a killed sync, so there the sync fetches nothing before it sends.
    if (!saved) GTEST_SKIP() << "the sync sent the item without fetching it first";
    a.sync();
    a.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from a"; });
    a.sync();
    EXPECT_EQ(b.sync().conflicts, 0);
    EXPECT_EQ(a.sync().conflicts, 0);
    for (SyncComputer* computer : {&a, &b}) {
        const VaultStore::ItemCopy copy = computer->vault->readForEdit(id);
        EXPECT_EQ(copy.details.fields.at("password"), "third from b") << computer->index;
        EXPECT_EQ(copy.details.fields.at("notes"), "notes from a") << computer->index;
        EXPECT_FALSE(contains(copy.overview.tags, "conflict")) << computer->index;
    }
    EXPECT_EQ(a.vault->itemData(id), b.vault->itemData(id));
}

}  // namespace drovane::test
