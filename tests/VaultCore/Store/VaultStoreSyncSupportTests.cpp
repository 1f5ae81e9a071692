#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "Model/ItemFile.h"
#include "Model/ManifestFile.h"
#include "Model/VaultHeader.h"
#include "Store/AtomicFile.h"
#include "Store/ItemMerge.h"
#include "Store/VaultStore.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

using namespace drovane;
namespace fs = std::filesystem;

namespace {

// The big-endian length at `offset` of an item file.
size_t lengthAt(const Bytes& data, size_t offset) {
    return size_t(data[offset]) << 24 | size_t(data[offset + 1]) << 16 | size_t(data[offset + 2]) << 8 |
           data[offset + 3];
}

class VaultStoreSyncSupportTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    UUID device = UUID::random();
    std::shared_ptr<VaultStore> store = test::makeVault(dir / "vault", device);

    // Saves a version of `overview` stamped at `time` and returns the item file's bytes.
    Bytes saveAt(ItemOverview overview, Timestamp time, const std::string& password) {
        overview.updatedAt = time;
        store->save(overview, test::loginDetails(password), false);
        return *store->itemData(overview.id());
    }

    // The item file of login `item`, version 2, stamped at `time`, whose password is `password` after `history`.
    Bytes loginFile(const UUID& item, double time, const std::string& password, std::vector<SecretRevision> history) {
        ItemOverview overview = test::loginOverview("item", item);
        overview.updatedAt = time;
        ItemDetails details({{"password", password}}, std::move(history));
        return store->withVaultKey(
            [&](const SecureBytes& key) { return ItemFile::encode(overview, &details, 2, false, VaultKeys(key)); });
    }
    // The item file of login `item` at `version`, stamped at `time`, whose record names `named`.
    Bytes fileNaming(const UUID& item, double time, uint64_t version, const std::string& password,
                     const std::vector<std::string>& named) {
        ItemOverview overview = test::loginOverview("item", item);
        overview.updatedAt = time;
        ItemDetails details = test::loginDetails(password);
        return store->withVaultKey([&](const SecureBytes& key) {
            return ItemFile::encode(overview, &details, version, false, VaultKeys(key), named);
        });
    }
};

}  // namespace

TEST_F(VaultStoreSyncSupportTest, ItemDataOfAnUnknownItemIsAbsent) {
    EXPECT_EQ(store->itemData(UUID::random()), std::nullopt);
    EXPECT_TRUE(store->itemIDsOnDisk().empty());
}

TEST_F(VaultStoreSyncSupportTest, VerifyRemoteItemChecksVersionBoxesAndVault) {
    auto item = test::loginOverview("mail");
    saveAt(item, 1.0, "a");
    saveAt(item, 1.0, "b");
    saveAt(item, 1.0, "c");
    saveAt(item, 1.0, "d");
    Bytes version5 = saveAt(item, 1.0, "e");
    ItemFile::DecodedOverview verified = store->verifyRemoteItem(version5, 5);
    EXPECT_EQ(verified.header.version(), 5u);
    EXPECT_EQ(verified.overview, store->overview(version5).overview);  // the sync filter reads this one
    EXPECT_EQ(store->verifyRemoteItem(version5, 4).header.version(), 5u);
    try {
        store->verifyRemoteItem(version5, 6);
        FAIL();
    } catch (const VaultError& e) {
        EXPECT_EQ(e.kind(), VaultError::Kind::corruptItemData);
    }
    store->deleteItem(item.id());
    EXPECT_TRUE(store->verifyRemoteItem(*store->itemData(item.id()), 0).header.deleted());

    test::TempDir otherDir;
    auto other = test::makeVault(otherDir / "vault");
    other->save(test::loginOverview("x", item.id()), test::loginDetails("x"));
    try {
        store->verifyRemoteItem(*other->itemData(item.id()), 0);
        FAIL();
    } catch (const VaultError& e) {
        EXPECT_EQ(e.kind(), VaultError::Kind::authenticationFailed);
    }
}

TEST_F(VaultStoreSyncSupportTest, WriteRawItemIsACompareAndSwapOnTheCurrentFile) {
    auto item = test::loginOverview("mail");
    Bytes first = saveAt(item, 1.0, "a");
    Bytes second = saveAt(item, 2.0, "b");
    fs::path file = dir / "vault" / "items" / (item.id().uuidString() + ".vitem");

    // Expected absent, but a file is there.
    try {
        store->writeRawItem(first, std::nullopt);
        FAIL();
    } catch (const SyncError& e) {
        EXPECT_TRUE(e.isConflict());
        EXPECT_EQ(e.text(), item.id().uuidString() + ".vitem");
    }
    // Expected the bytes read earlier, but a save changed the file since.
    EXPECT_THROW(store->writeRawItem(first, first), SyncError);
    EXPECT_EQ(*store->itemData(item.id()), second);

    store->writeRawItem(first, second);
    EXPECT_EQ(*store->itemData(item.id()), first);
    fs::remove(file);
    store->writeRawItem(second, std::nullopt);
    EXPECT_EQ(*store->itemData(item.id()), second);
}

TEST_F(VaultStoreSyncSupportTest, DamagedReceivedItemIsRefusedAndNothingIsWritten) {
    auto item = test::loginOverview("mail");
    Bytes good = saveAt(item, 1.0, "pw");
    fs::remove(dir / "vault" / "items" / (item.id().uuidString() + ".vitem"));
    auto damaged = [&](auto change) {
        Bytes bytes = good;
        change(bytes);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        VaultError::Kind kind;
    };
    const Case cases[] = {
        {"shorter than the header", Bytes(good.begin(), good.begin() + 40), VaultError::Kind::corruptItemData},
        {"wrong magic", damaged([](Bytes& b) { b[0] ^= 0x01; }), VaultError::Kind::corruptItemData},
        {"changed header byte", damaged([](Bytes& b) { b[30] ^= 0x01; }), VaultError::Kind::authenticationFailed},
        {"changed overview byte", damaged([](Bytes& b) { b[60] ^= 0x01; }), VaultError::Kind::authenticationFailed},
        {"changed details byte", damaged([](Bytes& b) { b[45 + lengthAt(b, 41) + 10] ^= 0x01; }),
         VaultError::Kind::authenticationFailed},
    };
    for (const Case& c : cases) {
        for (int form = 0; form < 2; ++form) {
            try {
                if (form == 0)
                    store->writeRawItem(c.bytes);
                else
                    store->writeRawItem(c.bytes, std::nullopt);
                ADD_FAILURE() << c.what;
            } catch (const VaultError& e) {
                EXPECT_EQ(e.kind(), c.kind) << c.what;
            }
            EXPECT_EQ(store->itemData(item.id()), std::nullopt) << c.what;
        }
    }
    store->writeRawItem(good, std::nullopt);
    EXPECT_EQ(store->itemData(item.id()), good);
}

TEST_F(VaultStoreSyncSupportTest, MergeRecordsEveryDifferingNonEmptyLoserValueDatedAtTheLosersTime) {
    UUID id = UUID::random();
    auto fileOf = [&](const std::string& title, Timestamp time, uint64_t version, ItemDetails details) {
        ItemOverview overview = test::loginOverview(title, id);
        overview.updatedAt = time;
        return store->withVaultKey([&](const SecureBytes& key) {
            return ItemFile::encode(overview, &details, version, false, VaultKeys(key));
        });
    };
    Bytes local = fileOf("local", 2.0, 3,
                         ItemDetails({{"notes", "same"}, {"password", "local-pw"}, {"username", "alice"}},
                                     {SecretRevision("pin", "1234", 0.5)}));
    Bytes remote = fileOf("remote", 1.0, 5,
                          ItemDetails({{"notes", "same"},          // equal to the winner's: skipped
                                       {"password", "remote-pw"},  // differs: recorded
                                       {"pin", "1234"},            // already in the winner's history: skipped
                                       {"url", "old"},             // missing on the winner: recorded
                                       {"username", ""}},          // empty: skipped
                                      {SecretRevision("password", "ancient", 0.1)}));

    const Timestamp before = now();
    Bytes merged = store->mergeConflict(local, remote);
    const Timestamp after = now();
    auto decoded = store->overview(merged);
    EXPECT_EQ(decoded.header.version(), 6u);
    EXPECT_FALSE(decoded.header.deleted());
    EXPECT_EQ(decoded.overview.title, "local");
    EXPECT_EQ(decoded.overview.tags, std::vector<std::string>{"conflict"});
    ItemDetails details =
        store->withVaultKey([&](const SecureBytes& key) { return ItemFile::decodeDetails(merged, VaultKeys(key)); });
    EXPECT_EQ(details.fields.at("password"), "local-pw");
    EXPECT_EQ(details.fields.size(), 3u);
    // The new revisions (the losing title too), then both histories, newest first.
    std::vector<SecretRevision> expected = {SecretRevision("password", "remote-pw", 1.0),
                                            SecretRevision("url", "old", 1.0), SecretRevision("title", "remote", 1.0),
                                            SecretRevision("pin", "1234", 0.5),
                                            SecretRevision("password", "ancient", 0.1)};
    EXPECT_EQ(details.history, expected);
    EXPECT_GE(decoded.overview.updatedAt, before) << "the merge is stamped with its own time";
    EXPECT_LE(decoded.overview.updatedAt, after);
}

// The merged history holds the values of both histories once, newest first, up to the history's cap: what either
// side's saves aged out does not come back.
TEST_F(VaultStoreSyncSupportTest, MergedHistoryKeepsTheNewestValuesOfBothUpToTheCap) {
    const UUID item = UUID::random();
    auto fileOf = [&](double time, const std::string& password, std::vector<SecretRevision> history) {
        return loginFile(item, time, password, std::move(history));
    };
    std::vector<SecretRevision> shared{SecretRevision("password", "p2", 20), SecretRevision("password", "p1", 10)};
    std::vector<SecretRevision> many = shared;
    auto n = [](int i) { return SecretRevision("notes", "n" + std::to_string(i), 5 - i * 0.1); };
    for (int i = 0; i < 8; ++i) many.push_back(n(i));
    Bytes winner = fileOf(40, "p4", {SecretRevision("password", "p3", 30), shared[0], shared[1]});
    Bytes loser = fileOf(35, "p3", many);

    for (auto [local, remote] : {std::pair{winner, loser}, std::pair{loser, winner}}) {
        ItemDetails details = store->withVaultKey([&](const SecureBytes& key) {
            return ItemFile::decodeDetails(store->mergeConflict(local, remote), VaultKeys(key));
        });
        // p3 is in the winner's history already: no new revision.
        std::vector<SecretRevision> expected{SecretRevision("password", "p3", 30), shared[0], shared[1]};
        for (int i = 0; i < 7; ++i) expected.push_back(n(i));
        EXPECT_EQ(details.history, expected);
    }
}

// The loser replaced the value that wins by its later time (the winner's clock runs ahead): the merged history does
// not keep that value beside the current one, and the place goes to the winner's own history.
TEST_F(VaultStoreSyncSupportTest, MergedHistoryDoesNotRepeatTheWinnersCurrentValue) {
    const UUID item = UUID::random();
    auto fileOf = [&](double time, const std::string& password, std::vector<SecretRevision> history) {
        return loginFile(item, time, password, std::move(history));
    };
    std::vector<SecretRevision> shared;
    for (int i = 9; i >= 1; --i) shared.emplace_back("password", "s" + std::to_string(i), i);
    std::vector<SecretRevision> replaced{SecretRevision("password", "w", 30)};
    replaced.insert(replaced.end(), shared.begin(), shared.end());
    Bytes winner = fileOf(40, "w", shared);
    Bytes loser = fileOf(35, "l", replaced);

    for (auto [local, remote] : {std::pair{winner, loser}, std::pair{loser, winner}}) {
        ItemDetails details = store->withVaultKey([&](const SecureBytes& key) {
            return ItemFile::decodeDetails(store->mergeConflict(local, remote), VaultKeys(key));
        });
        EXPECT_EQ(details.fields.at("password"), "w");
        std::vector<SecretRevision> expected{SecretRevision("password", "l", 35)};
        expected.insert(expected.end(), shared.begin(), shared.end());
        EXPECT_EQ(details.history, expected);
    }
}

// Both sides replaced s, at different times: the merged history holds it once, at the later replacement, among the
// other values by time; of equal times the winner's entry comes first.
TEST_F(VaultStoreSyncSupportTest, MergedHistoryHoldsAValueBothReplacedOnceAtTheLaterTime) {
    const UUID item = UUID::random();
    auto fileOf = [&](double time, std::vector<SecretRevision> history) {
        return loginFile(item, time, "p", std::move(history));
    };
    const SecretRevision u("password", "u", 30), s("password", "s", 20), v("password", "v", 30), o("password", "o", 10),
        w("notes", "w", 30);
    Bytes winner = fileOf(40, {w, s, o});
    Bytes loser = fileOf(35, {u, SecretRevision("password", "s", 25), v, o});

    for (auto [local, remote] : {std::pair{winner, loser}, std::pair{loser, winner}}) {
        ItemDetails details = store->withVaultKey([&](const SecureBytes& key) {
            return ItemFile::decodeDetails(store->mergeConflict(local, remote), VaultKeys(key));
        });
        EXPECT_EQ(details.fields.at("password"), "p");
        EXPECT_EQ(details.history, (std::vector<SecretRevision>{w, u, v, SecretRevision("password", "s", 25), o}));
    }
}

// B saves b1 offline; A saves ten times and syncs; B's save loses on time. It survives the merge, on either side, in
// front of the history, which keeps its cap: the oldest value goes, as a save would let it go.
TEST_F(VaultStoreSyncSupportTest, SaveNobodySawSurvivesAMergeIntoAFullHistory) {
    auto item = test::loginOverview("mail");
    Bytes base = saveAt(item, 1.0, "x0");
    Bytes offline = saveAt(item, 2.0, "b1");
    store->writeRawItem(base);
    Bytes tenSaves;
    for (int i = 1; i <= 10; ++i) tenSaves = saveAt(item, 2.0 + i, "a" + std::to_string(i));

    for (auto [local, remote] : {std::pair{offline, tenSaves}, std::pair{tenSaves, offline}}) {
        store->writeRawItem(store->mergeConflict(local, remote));
        ItemDetails details = store->details(item.id());
        EXPECT_EQ(details.fields.at("password"), "a10");
        std::vector<std::string> values;
        for (const SecretRevision& revision : details.history) values.push_back(revision.value);
        EXPECT_EQ(values, (std::vector<std::string>{"b1", "a9", "a8", "a7", "a6", "a5", "a4", "a3", "a2", "a1"}));
    }
    // The next save that records a change keeps the ten newest.
    ItemOverview edited = store->overview(*store->itemData(item.id())).overview;
    store->save(edited, test::loginDetails("a11"));
    ItemDetails saved = store->details(item.id());
    ASSERT_EQ(saved.history.size(), ItemDetails::historyCap);
    EXPECT_EQ(saved.history.front().value, "a10");
    EXPECT_EQ(saved.history.back().value, "a2");
}

// Every value of one losing save stays, however full the winner's history is; the earlier values of both histories
// fill the rest up to the cap, and x0, which the winner's own saves have aged out, does not come back from the loser's.
TEST_F(VaultStoreSyncSupportTest, MergeKeepsEveryValueOfTheLosingSave) {
    auto item = test::loginOverview("mail");
    Bytes base = saveAt(item, 1.0, "x0");
    item.updatedAt = 2.0;
    store->save(item, test::loginDetails("b1", "b-notes"), false);
    Bytes offline = *store->itemData(item.id());
    store->writeRawItem(base);
    Bytes winner;
    for (int i = 1; i <= 12; ++i) winner = saveAt(item, 2.0 + i, "a" + std::to_string(i));

    store->writeRawItem(store->mergeConflict(offline, winner));
    ItemDetails details = store->details(item.id());
    ASSERT_GE(details.history.size(), 2u);
    EXPECT_EQ(details.history[0], SecretRevision("notes", "b-notes", 2.0));
    EXPECT_EQ(details.history[1], SecretRevision("password", "b1", 2.0));
    std::vector<std::string> rest;
    for (size_t i = 2; i < details.history.size(); ++i) rest.push_back(details.history[i].value);
    EXPECT_EQ(rest, (std::vector<std::string>{"a11", "a10", "a9", "a8", "a7", "a6", "a5", "a4"}));
}

// A merge is stamped with the time it is made, unless the clock reads earlier than the edit it keeps: then with that
// edit's time, so that the copy it overruled cannot win the next merge against it.
TEST_F(VaultStoreSyncSupportTest, MergeIsStampedNowButNeverBeforeTheEditItKeeps) {
    const UUID item = UUID::random();
    const Timestamp future = 4'000'000'000.0;
    for (Timestamp winnerTime : {2.0, future}) {
        Bytes winner = loginFile(item, winnerTime, "winner", {});
        Bytes loser = loginFile(item, 1.0, "loser", {});
        const Timestamp before = now();
        Timestamp stamped = store->overview(store->mergeConflict(loser, winner)).overview.updatedAt;
        if (winnerTime == future) {
            EXPECT_EQ(stamped, future);
        } else {
            EXPECT_GE(stamped, before);
            EXPECT_LE(stamped, now());
        }
    }
}

TEST_F(VaultStoreSyncSupportTest, MergeKeepsTheLaterEditAndRecordsTheOtherAsHistory) {
    auto item = test::loginOverview("mail");
    Bytes local = saveAt(item, 2.0, "local-pw");    // version 1, later
    Bytes remote = saveAt(item, 1.0, "remote-pw");  // version 2, earlier

    Bytes merged = store->mergeConflict(local, remote);
    auto decoded = store->overview(merged);
    EXPECT_EQ(decoded.header.version(), 3u);
    EXPECT_EQ(std::count(decoded.overview.tags.begin(), decoded.overview.tags.end(), "conflict"), 1);
    store->writeRawItem(merged, remote);
    ItemDetails details = store->details(item.id());
    EXPECT_EQ(details.fields.at("password"), "local-pw");
    ASSERT_FALSE(details.history.empty());
    EXPECT_EQ(details.history[0].field, "password");
    EXPECT_EQ(details.history[0].value, "remote-pw");
    EXPECT_EQ(details.history[0].changedAt, 1.0);

    // Merging again keeps one tag.
    Bytes again = store->mergeConflict(merged, remote);
    auto tags = store->overview(again).overview.tags;
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "conflict"), 1);
}

TEST_F(VaultStoreSyncSupportTest, MergeOfEqualTimesPicksTheGreaterContentIdentity) {
    auto item = test::loginOverview("mail");
    Bytes a = saveAt(item, 5.0, "pw-a");
    Bytes b = saveAt(item, 5.0, "pw-b");
    auto passwordOf = [&](ByteView merged) {
        store->writeRawItem(merged);
        return store->details(item.id()).fields.at("password");
    };
    EXPECT_EQ(passwordOf(store->mergeConflict(a, a)), "pw-a");
    std::string expected = GitBlob::sha(a) > GitBlob::sha(b) ? "pw-a" : "pw-b";
    EXPECT_EQ(passwordOf(store->mergeConflict(a, b)), expected);
    EXPECT_EQ(passwordOf(store->mergeConflict(b, a)), expected);
}

TEST_F(VaultStoreSyncSupportTest, MergeIntoATombstoneKeepsTheLoserOnlyAsHistory) {
    auto item = test::loginOverview("mail");
    Bytes live = saveAt(item, 1.0, "pw");
    store->deleteItem(item.id());
    Bytes tombstone = *store->itemData(item.id());

    Bytes merged = store->mergeConflict(live, tombstone);
    auto header = store->overview(merged).header;
    EXPECT_TRUE(header.deleted());
    store->withVaultKey([&](const SecureBytes& key) {
        ItemDetails details = ItemFile::decodeDetails(merged, VaultKeys(key));
        EXPECT_TRUE(details.fields.empty());
        ASSERT_EQ(details.history.size(), 1u);
        EXPECT_EQ(details.history[0].value, "pw");
    });

    Bytes bothDeleted = store->mergeConflict(tombstone, tombstone);
    store->withVaultKey([&](const SecureBytes& key) {
        EXPECT_THROW(ItemFile::decodeDetails(bothDeleted, VaultKeys(key)), VaultError);
    });
}

// The history a merge left in a tombstone stays through every later merge, whichever side wins it.
TEST_F(VaultStoreSyncSupportTest, TombstoneKeepsItsHistoryThroughLaterMerges) {
    auto item = test::loginOverview("mail");
    Bytes live = saveAt(item, 1.0, "pw");
    store->deleteItem(item.id());
    Bytes tombstone = *store->itemData(item.id());
    Bytes withHistory = store->mergeConflict(live, tombstone);
    Bytes laterEdit = saveAt(item, 1e10, "later");  // after the deletion: wins the next merge

    auto values = [&](const Bytes& file) {
        return store->withVaultKey([&](const SecureBytes& key) {
            std::vector<std::string> found;
            for (const SecretRevision& revision : ItemFile::decodeDetails(file, VaultKeys(key)).history)
                found.push_back(revision.value);
            return found;
        });
    };
    EXPECT_EQ(values(store->mergeConflict(withHistory, tombstone)), std::vector<std::string>{"pw"});
    EXPECT_EQ(values(store->mergeConflict(tombstone, withHistory)), std::vector<std::string>{"pw"});
    std::vector<std::string> afterEdit = values(store->mergeConflict(laterEdit, withHistory));
    EXPECT_NE(std::find(afterEdit.begin(), afterEdit.end(), "pw"), afterEdit.end());
}

// With a common copy, a deletion of it meets a change of it that the deletion never saw: the change comes back, current
// and tagged, though the deletion is the later. Without one, the later of the two wins as before.
TEST_F(VaultStoreSyncSupportTest, ADeletionOfTheCommonCopyMeetingAChangeOfItBringsTheChangeBack) {
    auto item = test::loginOverview("mail");
    Bytes common = saveAt(item, 1.0, "common");
    Bytes changed = saveAt(item, 2.0, "changed");
    store->writeRawItem(common, changed);
    store->deleteItem(item.id());  // stamped now, long after the change
    Bytes deleted = *store->itemData(item.id());
    for (const auto& [local, remote] : {std::pair{changed, deleted}, std::pair{deleted, changed}}) {
        VaultStore::MergedFile merged = store->mergeFromBase(local, remote, common);
        EXPECT_TRUE(merged.conflicting);
        ItemFile::DecodedOverview decoded = store->overview(merged.file);
        EXPECT_FALSE(decoded.header.deleted());
        EXPECT_NE(std::find(decoded.overview.tags.begin(), decoded.overview.tags.end(), "conflict"),
                  decoded.overview.tags.end());
        store->withVaultKey([&](const SecureBytes& key) {
            EXPECT_EQ(ItemFile::decodeDetails(merged.file, VaultKeys(key)).fields.at("password"), "changed");
        });
        EXPECT_TRUE(store->overview(store->mergeFromBase(local, remote, std::nullopt).file).header.deleted())
            << "without a common copy the later deletion wins";
    }
}

// Two deletions of one item agree, with a common copy or without: the merge stays deleted, is no conflict and adds no
// tag, and keeps the history either tombstone held.
TEST_F(VaultStoreSyncSupportTest, TwoDeletionsMergeIntoAnUntaggedTombstone) {
    auto item = test::loginOverview("mail");
    const Bytes common = saveAt(item, 1.0, "common");
    const Bytes changed = saveAt(item, 2.0, "changed");
    store->deleteItem(item.id());
    const Bytes withHistory = store->mergeConflict(changed, *store->itemData(item.id()));  // holds "changed"
    ItemOverview overview = test::loginOverview("mail", item.id());
    overview.updatedAt = 1e10;  // the later deletion
    const Bytes later = store->withVaultKey(
        [&](const SecureBytes& key) { return ItemFile::encode(overview, nullptr, 9, true, VaultKeys(key)); });
    for (const std::optional<Bytes>& base : {std::optional<Bytes>(common), std::optional<Bytes>()}) {
        for (const auto& [local, remote] : {std::pair{withHistory, later}, std::pair{later, withHistory}}) {
            VaultStore::MergedFile merged = store->mergeFromBase(local, remote, base);
            EXPECT_FALSE(merged.conflicting);
            ItemFile::DecodedOverview decoded = store->overview(merged.file);
            EXPECT_TRUE(decoded.header.deleted());
            EXPECT_EQ(decoded.overview.tags, overview.tags) << "the later tombstone's, no tag added";
            store->withVaultKey([&](const SecureBytes& key) {
                const ItemDetails details = ItemFile::decodeDetails(merged.file, VaultKeys(key));
                EXPECT_TRUE(details.fields.empty());
                EXPECT_TRUE(ItemMerge::holdsValue(details, "password", "changed"));
            });
        }
    }
}

TEST_F(VaultStoreSyncSupportTest, MergeOfTwoDifferentItemsIsRefusedBeforeAnyDetailsAreOpened) {
    Bytes mail = saveAt(test::loginOverview("mail"), 1.0, "pw");
    Bytes bank = saveAt(test::loginOverview("bank"), 1.0, "pw");
    bank.back() ^= 0x01;  // the details box no longer opens
    for (auto [local, remote] : {std::pair{mail, bank}, std::pair{bank, mail}}) {
        try {
            store->mergeConflict(local, remote);
            FAIL();
        } catch (const VaultError& e) {
            EXPECT_EQ(e.kind(), VaultError::Kind::corruptItemData);
        }
    }
}

// A losing save's values are new to the winner and come first, in the order of their fields, every one of them.
TEST_F(VaultStoreSyncSupportTest, MergeKeepsEveryNewRevisionInTheOrderOfItsFields) {
    auto item = test::loginOverview("mail");
    ItemFields many;
    for (int i = 0; i < 12; ++i) many["field" + std::to_string(10 + i)] = "value" + std::to_string(i);
    ItemOverview older = item;
    older.updatedAt = 1.0;
    store->save(older, ItemDetails(many, {}), false);
    Bytes loser = *store->itemData(item.id());
    Bytes winner = saveAt(item, 9.0, "pw");
    store->writeRawItem(store->mergeConflict(loser, winner));
    auto history = store->details(item.id()).history;
    ASSERT_EQ(history.size(), 12u);
    for (size_t i = 0; i < history.size(); ++i) EXPECT_EQ(history[i].field, "field" + std::to_string(10 + i));
}

// A value an earlier merge put into a history survives the merged item losing the next merge: it takes its place
// among the winner's values by time, and the history keeps its cap.
TEST_F(VaultStoreSyncSupportTest, ValueAnEarlierMergeKeptSurvivesLosingTheNextMerge) {
    const UUID item = UUID::random();
    const SecretRevision both("password", "s", 1), kept("password", "c1", 15);
    Bytes merged = loginFile(item, 20, "b1", {kept, both});
    auto history = [&](size_t winnerHistory) {
        std::vector<SecretRevision> own;
        for (size_t i = 0; i < winnerHistory; ++i) own.emplace_back("password", "a" + std::to_string(i), 10 - i);
        own.push_back(both);
        Bytes winner = loginFile(item, 30, "a-now", own);
        return store->withVaultKey([&](const SecureBytes& key) {
            return ItemFile::decodeDetails(store->mergeConflict(merged, winner), VaultKeys(key)).history;
        });
    };
    const SecretRevision b1("password", "b1", 20);
    auto a = [](int i) { return SecretRevision("password", "a" + std::to_string(i), 10 - i); };
    EXPECT_EQ(history(0), (std::vector<SecretRevision>{b1, kept, both}));
    EXPECT_EQ(history(9), (std::vector<SecretRevision>{b1, kept, a(0), a(1), a(2), a(3), a(4), a(5), a(6), a(7)}));
}

// A value a merge overruled stays in the history until a save shows it, however old and however full the history of
// the copy its merged copy loses to next; the save then trims the history to its cap.
TEST_F(VaultStoreSyncSupportTest, AValueAMergeOverruledStaysUntilASaveShowsIt) {
    auto item = test::loginOverview("mail");
    const Bytes base = saveAt(item, 1.0, "x0");
    const Bytes offline = saveAt(item, 2.0, "b1");
    store->writeRawItem(base);
    Bytes tenSaves;
    for (int i = 1; i <= 10; ++i) tenSaves = saveAt(item, 2.0 + i, "a" + std::to_string(i));
    const Bytes merged = store->mergeConflict(offline, tenSaves);

    std::vector<SecretRevision> full;
    for (int i = 0; i < 10; ++i) full.emplace_back("password", "c" + std::to_string(i), now() + 100 - i);
    const Bytes later = loginFile(item.id(), now() + 200, "c-now", full);
    store->writeRawItem(store->mergeConflict(merged, later));
    std::vector<std::string> unseen, seen;
    for (const SecretRevision& revision : store->details(item.id()).history)
        (revision.unseen ? unseen : seen).push_back(revision.value);
    EXPECT_EQ(unseen, (std::vector<std::string>{"a10", "mail", "b1"}))
        << "the merged copy's values, and the one it overruled, however old";
    EXPECT_EQ(seen, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"}))
        << "the newest of the others, up to the cap";

    ItemOverview edited = store->overview(*store->itemData(item.id())).overview;
    store->save(edited, test::loginDetails("d1"));
    const ItemDetails saved = store->details(item.id());
    EXPECT_EQ(saved.history.size(), ItemDetails::historyCap);
    EXPECT_TRUE(
        std::none_of(saved.history.begin(), saved.history.end(), [](const SecretRevision& r) { return r.unseen; }));
}

TEST_F(VaultStoreSyncSupportTest, ReplaceManifestStampsThisDevice) {
    Manifest manifest = store->manifest();
    manifest.generation = 42;
    manifest.deviceID = UUID::random();
    store->replaceManifest(manifest);
    EXPECT_EQ(store->manifest().generation, 42u);
    EXPECT_EQ(store->manifest().deviceID, device);
    EXPECT_EQ(store->decodeRemoteManifest(store->manifestData()).deviceID, device);
    EXPECT_THROW(store->decodeRemoteManifest(asBytes("short")), VaultError);
}

TEST_F(VaultStoreSyncSupportTest, ReplacingTheManifestWithItselfLeavesTheFileAlone) {
    const auto manifestFile = dir / "vault" / Manifest::fileName;
    std::optional<FileIdentity> before = FileIdentity::of(manifestFile);
    store->replaceManifest(store->manifest());
    EXPECT_EQ(FileIdentity::of(manifestFile), before);

    Manifest changed = store->manifest();
    changed.generation += 5;
    store->replaceManifest(changed);
    EXPECT_NE(FileIdentity::of(manifestFile), before);
    EXPECT_EQ(store->decodeRemoteManifest(store->manifestData()).generation, changed.generation);
}

TEST_F(VaultStoreSyncSupportTest, ApplyRemoteHeaderKeepsBytesUnlessADeviceSlotMustGo) {
    VaultHeader header = store->header();
    header.updatedAt = 99.0;
    Bytes plain = header.encoded();
    store->applyRemoteHeader(plain);
    EXPECT_EQ(store->headerData(), plain);
    EXPECT_EQ(store->manifest().headerHash, ManifestFile::sha256(plain));
    uint64_t generation = store->manifest().generation;

    header.slots.push_back(KeySlot(KeySlot::SecureEnclave{Bytes(8, 1), Bytes(100, 2)}));
    store->applyRemoteHeader(header.encoded());
    EXPECT_EQ(store->header().slots.size(), 1u);
    EXPECT_EQ(VaultHeader::decode(store->headerData()).slots.size(), 1u);
    EXPECT_EQ(store->manifest().generation, generation);
    EXPECT_THROW(store->applyRemoteHeader(asBytes("{}")), VaultError);
}

TEST_F(VaultStoreSyncSupportTest, SaveAfterAPulledFileNumbersAboveItBeforeTheManifestCatchesUp) {
    // A copy of the same vault plays the other computer: its version 3 arrives here as a round would write it.
    auto item = test::loginOverview("mail");
    saveAt(item, 1.0, "v1");
    store->lock();
    fs::copy(dir / "vault", dir / "copy", fs::copy_options::recursive);
    store->unlock(test::password());
    auto other = VaultStore::open(dir / "copy", UUID::random());
    other->unlock(test::password());
    other->save(item, test::loginDetails("v2"));
    other->save(item, test::loginDetails("v3"));
    Bytes pulled = *other->itemData(item.id());
    store->writeRawItem(pulled, *store->itemData(item.id()));
    ASSERT_EQ(store->manifest().version(item.id()), 1u);

    store->save(item, test::loginDetails("saved-during-sync"));
    EXPECT_EQ(store->overview(*store->itemData(item.id())).header.version(), 4u);
    Manifest roundsManifest = store->manifest();
    roundsManifest.set(3, item.id());  // what the round commits for the item it pulled
    store->replaceManifest(roundsManifest);

    auto loaded = store->loadOverviews();
    EXPECT_TRUE(loaded.corrupt.empty());
    ASSERT_EQ(loaded.items.size(), 1u);
    EXPECT_EQ(store->details(item.id()).fields.at("password"), "saved-during-sync");
    EXPECT_EQ(store->manifest().version(item.id()), 4u);
}

// MARK: - Descent

// A save names the copy it replaced when that copy went to or came from the remote (a sync noted or recorded it),
// and every copy that one named; copies made and replaced here between syncs are nobody else's and are left out. A
// deletion does the same.
TEST_F(VaultStoreSyncSupportTest, SaveNamesTheCopiesOthersMayHoldThatItWasMadeOn) {
    auto item = test::loginOverview("mail");
    const std::string path = "items/" + item.id().uuidString() + ".vitem";
    auto sha = [&] { return GitBlob::sha(*store->itemData(item.id())); };
    saveAt(item, 1.0, "v1");
    saveAt(item, 2.0, "v2");
    EXPECT_TRUE(store->madeFrom(*store->itemData(item.id())).empty()) << "never synced: the file is as before";

    const std::string sent = sha();
    store->noteUpload(path, sent);
    saveAt(item, 3.0, "v3");
    saveAt(item, 4.0, "v4");
    EXPECT_EQ(store->madeFrom(*store->itemData(item.id())), std::vector<std::string>{sent});

    const std::string recorded = sha();
    SyncState state;
    state.record(path, "etag-of-v4", *store->itemData(item.id()));
    store->saveSyncState(state);
    store->forgetNotes();
    saveAt(item, 5.0, "v5");
    EXPECT_EQ(store->madeFrom(*store->itemData(item.id())), (std::vector<std::string>{recorded, sent}));

    const std::string pulled = sha();
    store->notePull(path, pulled, "etag-of-v5");
    store->deleteItem(item.id());
    EXPECT_EQ(store->madeFrom(*store->itemData(item.id())), (std::vector<std::string>{pulled, recorded, sent}));
}

// An upload of an item file is noted only while the file still holds the bytes the sync read: a save that came between
// the read and the upload refuses it, so that no later copy names bytes the sync then sent as the one it was made on.
TEST_F(VaultStoreSyncSupportTest, AnUploadIsNotedOnlyWhileTheFileHoldsWhatIsSent) {
    auto item = test::loginOverview("mail");
    const std::string path = "items/" + item.id().uuidString() + ".vitem";
    const Bytes read = saveAt(item, 1.0, "read");
    saveAt(item, 2.0, "saved since");
    try {
        store->noteUpload(item.id(), read, GitBlob::sha(read));
        ADD_FAILURE() << "noted an upload of bytes the file no longer holds";
    } catch (const SyncError& error) {
        EXPECT_TRUE(error.isConflict());
    }
    EXPECT_FALSE(store->notedUploads().contains(path));

    const Bytes current = *store->itemData(item.id());
    store->noteUpload(item.id(), current, GitBlob::sha(current));
    EXPECT_EQ(store->notedUploads()[path], std::set<std::string>{GitBlob::sha(current)});
}

TEST_F(VaultStoreSyncSupportTest, SavesNameAtMostTheCapOfCopies) {
    auto item = test::loginOverview("mail");
    const std::string path = "items/" + item.id().uuidString() + ".vitem";
    std::vector<std::string> sent;
    for (int i = 0; i < 12; ++i) {
        Bytes file = saveAt(item, 1.0 + i, "v" + std::to_string(i));
        sent.insert(sent.begin(), GitBlob::sha(file));
        store->noteUpload(path, sent.front());
    }
    saveAt(item, 20.0, "last");
    EXPECT_EQ(store->madeFrom(*store->itemData(item.id())),
              std::vector<std::string>(sent.begin(), sent.begin() + ItemFile::madeFromCap));
}

// A copy made on another descends from it whatever the times say; a copy made beside it, an older one, or a copy
// whose record was cut off or is another file's, does not.
TEST_F(VaultStoreSyncSupportTest, DescendsFromOnlyTheCopiesItsOwnRecordNames) {
    auto item = test::loginOverview("mail");
    const std::string path = "items/" + item.id().uuidString() + ".vitem";
    Bytes taken = saveAt(item, 5.0, "taken");
    store->noteUpload(path, GitBlob::sha(taken));
    Bytes madeOnIt = saveAt(item, 1.0, "made on it, with a clock behind");
    EXPECT_TRUE(store->descendsFrom(madeOnIt, taken));
    EXPECT_FALSE(store->descendsFrom(taken, madeOnIt));
    EXPECT_FALSE(store->buildsOn(madeOnIt, taken)) << "the value check cannot tell";

    store->writeRawItem(taken, madeOnIt);
    store->forgetNotes();
    Bytes beside = saveAt(item, 6.0, "made beside it");
    EXPECT_FALSE(store->descendsFrom(beside, madeOnIt));
    EXPECT_FALSE(store->descendsFrom(madeOnIt, beside));

    // The same item, version and contents sealed again without a record, then with madeOnIt's record behind it.
    Bytes stripped = store->withVaultKey([&](const SecureBytes& key) {
        VaultKeys keys(key);
        ItemFile::DecodedOverview decoded = ItemFile::decodeOverview(madeOnIt, keys);
        ItemDetails details = ItemFile::decodeDetails(madeOnIt, keys);
        return ItemFile::encode(decoded.overview, &details, decoded.header.version(), false, keys);
    });
    EXPECT_FALSE(store->descendsFrom(stripped, taken));
    Bytes moved = stripped;
    moved.insert(moved.end(), madeOnIt.begin() + static_cast<std::ptrdiff_t>(stripped.size()), madeOnIt.end());
    EXPECT_FALSE(store->descendsFrom(moved, taken)) << "the record of another file of the same version";
}

// Every copy the store makes has seen the copies it was made on and no others, however many came between: a file put
// back to an older copy (a backup) and saved over has not seen what the put-back lost, and another opening of the
// folder counts as a writer of its own.
TEST_F(VaultStoreSyncSupportTest, EveryCopyHasSeenTheCopiesItWasMadeOnAndNoOthers) {
    using Order = VersionVector::Order;
    auto item = test::loginOverview("mail");
    const Bytes first = saveAt(item, 1.0, "first");
    Bytes second;
    for (int i = 0; i < 30; ++i) second = saveAt(item, 2.0 + i, "second " + std::to_string(i));
    EXPECT_EQ(store->causalOrder(second, first), Order::after);
    EXPECT_EQ(store->causalOrder(first, second), Order::before);
    EXPECT_EQ(store->causalOrder(second, second), Order::same);

    store->writeRawItem(first);
    const Bytes third = saveAt(item, 40.0, "made on the put-back copy");
    EXPECT_EQ(store->causalOrder(third, first), Order::after);
    EXPECT_EQ(store->causalOrder(third, second), Order::concurrent);

    const Bytes merged = store->mergeConflict(third, second);
    EXPECT_EQ(store->causalOrder(merged, second), Order::after);
    EXPECT_EQ(store->causalOrder(merged, third), Order::after);

    auto reopened = VaultStore::open(dir / "vault", device);
    reopened->unlock(test::password());
    store->writeRawItem(third);
    ItemOverview later = item;
    later.updatedAt = 50.0;
    reopened->save(later, test::loginDetails("another opening"), false);
    const Bytes fourth = *store->itemData(item.id());
    EXPECT_EQ(store->causalOrder(fourth, third), Order::after);
    EXPECT_EQ(store->causalOrder(fourth, merged), Order::concurrent);
    EXPECT_EQ(store->causalOrder(saveAt(item, 60.0, "on the other opening's copy"), fourth), Order::after);

    EXPECT_FALSE(store->causalOrder(loginFile(item.id(), 4.0, "an older program's", {}), first));
    EXPECT_FALSE(store->causalOrder(saveAt(test::loginOverview("bank"), 1.0, "another item"), first));
}

// A merge names the remote copy it answered, and the local one when others may hold it: a computer holding either takes
// the merged copy as a later one.
TEST_F(VaultStoreSyncSupportTest, MergeNamesTheCopiesItWasMadeFrom) {
    auto item = test::loginOverview("mail");
    const std::string path = "items/" + item.id().uuidString() + ".vitem";
    Bytes remote = saveAt(item, 2.0, "remote");
    Bytes local = saveAt(item, 1.0, "local");
    Bytes merged = store->mergeConflict(local, remote);
    EXPECT_EQ(store->madeFrom(merged), std::vector<std::string>{GitBlob::sha(remote)});
    store->noteUpload(path, GitBlob::sha(local));
    merged = store->mergeConflict(local, remote);
    EXPECT_EQ(store->madeFrom(merged), (std::vector<std::string>{GitBlob::sha(remote), GitBlob::sha(local)}));
    EXPECT_TRUE(store->descendsFrom(merged, remote));
    EXPECT_TRUE(store->descendsFrom(merged, local));
}

namespace {

// The copies kept of an item in the vault folder, by name.
std::map<std::string, Bytes> keptCopies(const fs::path& vault, const UUID& id) {
    std::map<std::string, Bytes> kept;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(vault / "sync.base" / id.uuidString(), none)) {
        std::ifstream in(entry.path(), std::ios::binary);
        kept[entry.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return kept;
}

}  // namespace

// The copy the sync state records is kept, sealed as it was stored, when a save replaces it, and only that one: saves
// of copies nobody else holds keep nothing more. It stays while the item's file names it, whatever the state records
// later, and goes once neither names it. A kept file whose bytes are not the copy asked for is no common copy.
TEST_F(VaultStoreSyncSupportTest, SaveKeepsTheSyncedCopySealedWhileTheItemFileNamesIt) {
    const UUID id = UUID::random();
    store->save(test::loginOverview("item", id), test::loginDetails("synced secret"));
    const Bytes synced = *store->itemData(id);
    const std::string sha = GitBlob::sha(synced);
    SyncState state;
    state.record(RemotePaths::item(id), "etag-1", synced);
    store->saveSyncState(state);
    EXPECT_TRUE(keptCopies(dir / "vault", id).empty()) << "the item file is the copy itself";

    for (const char* password : {"second", "third"}) {
        VaultStore::ItemCopy copy = store->readForEdit(id);
        copy.details.fields["password"] = password;
        store->save(copy.overview, copy.details, copy.base);
    }
    EXPECT_EQ(keptCopies(dir / "vault", id), (std::map<std::string, Bytes>{{sha, synced}}));
    EXPECT_EQ(store->syncBase(id, sha), synced);
    const std::string text(synced.begin(), synced.end());
    EXPECT_EQ(text.find("synced secret"), std::string::npos);

    state.record(RemotePaths::item(id), "etag-2", *store->itemData(id));
    store->saveSyncState(state);
    store->save(store->readForEdit(id).overview, test::loginDetails("fourth"));
    EXPECT_EQ(store->syncBase(id, sha), synced) << "the file still names it";

    Bytes damaged = synced;
    damaged.back() ^= 1;
    AtomicFile::write(damaged, dir / "vault" / "sync.base" / id.uuidString() / sha);
    EXPECT_FALSE(store->syncBase(id, sha));
    EXPECT_FALSE(store->syncBase(id, "../manifest.vman"));
    AtomicFile::write(synced, dir / "vault" / "sync.base" / id.uuidString() / sha);

    const Bytes recorded = store->syncBase(id, state.objects.at(RemotePaths::item(id)).sha).value_or(Bytes());
    store->writeRawItem(fileNaming(id, 9.0, 20, "a copy that names nothing", {}));
    EXPECT_FALSE(store->syncBase(id, sha));
    EXPECT_EQ(keptCopies(dir / "vault", id), (std::map<std::string, Bytes>{{GitBlob::sha(recorded), recorded}}))
        << "only the copy the state records";
}

// A pull keeps the copy it takes and the copy it replaces when that one went through the remote, as a save keeps what
// it replaces: a computer that only pulls an item holds the copy a later change elsewhere was made on. A copy made here
// and never synced is nobody else's and is not kept. However many pulls come, the item keeps only the copies its file
// names and the one the sync state records, and for a moment the two a pull is writing.
TEST_F(VaultStoreSyncSupportTest, APullKeepsTheCopyItTakesAndTheSyncedCopyItReplaces) {
    const UUID id = UUID::random();
    const std::string path = RemotePaths::item(id);
    store->save(test::loginOverview("item", id), test::loginDetails("synced"));
    const Bytes synced = *store->itemData(id);
    SyncState state;
    state.record(path, "etag-1", synced);
    store->saveSyncState(state);

    const Bytes taken = fileNaming(id, 2.0, 5, "taken", {GitBlob::sha(synced)});
    store->takeRemoteItem(taken, synced);
    EXPECT_EQ(*store->itemData(id), taken);
    EXPECT_EQ(keptCopies(dir / "vault", id),
              (std::map<std::string, Bytes>{{GitBlob::sha(synced), synced}, {GitBlob::sha(taken), taken}}));
    try {
        store->takeRemoteItem(fileNaming(id, 3.0, 6, "raced", {}), synced);
        ADD_FAILURE() << "took a copy over a file that changed since it was read";
    } catch (const SyncError& error) {
        EXPECT_TRUE(error.isConflict());
    }

    state.record(path, "etag-2", taken);
    store->saveSyncState(state);
    store->save(store->readForEdit(id).overview, test::loginDetails("made here, never synced"));
    const Bytes madeHere = *store->itemData(id);
    const Bytes next = fileNaming(id, 4.0, 7, "next", {});
    store->takeRemoteItem(next, madeHere);
    EXPECT_FALSE(store->syncBase(id, GitBlob::sha(madeHere))) << "nobody else holds it";
    EXPECT_FALSE(store->syncBase(id, GitBlob::sha(synced))) << "neither named nor recorded any more";
    EXPECT_EQ(store->syncBase(id, GitBlob::sha(taken)), taken) << "the state still records it";
    EXPECT_EQ(store->syncBase(id, GitBlob::sha(next)), next);

    Bytes current = next;
    for (int pull = 0; pull < 30; ++pull) {
        state.record(path, "etag-" + std::to_string(3 + pull), current);
        store->saveSyncState(state);
        const Bytes pulled = fileNaming(id, 5.0 + pull, 8 + pull, "pulled " + std::to_string(pull), {});
        store->takeRemoteItem(pulled, current);
        current = pulled;
    }
    EXPECT_EQ(keptCopies(dir / "vault", id).size(), 2u) << "the recorded copy and the one just taken, not thirty";
}

// Two copies of an item meeting with no common copy known meet as a conflict only where their values differ: copies
// holding the same values (a copy and its bytes rewritten beside it, their vector lost) overrule nothing and are not
// tagged, whatever their times, versions and histories; the merge keeps both histories.
TEST_F(VaultStoreSyncSupportTest, CopiesMergedWithoutACommonCopyAreTaggedOnlyWhereTheirValuesDiffer) {
    const UUID id = UUID::random();
    const SecretRevision earlier("password", "earlier", 0.5);
    const SecretRevision older("password", "older", 0.25);
    const Bytes local = loginFile(id, 1.0, "same", {earlier});
    struct Case {
        std::string label;
        Bytes remote;
        bool conflicting;
    };
    Bytes renamed = store->withVaultKey([&](const SecureBytes& key) {
        ItemOverview overview = test::loginOverview("another title", id);
        overview.updatedAt = 2.0;
        ItemDetails details({{"password", "same"}}, {});
        return ItemFile::encode(overview, &details, 3, false, VaultKeys(key));
    });
    const Case cases[] = {
        {"the same values, a later time and another history", loginFile(id, 2.0, "same", {older}), false},
        {"the same values, a higher version", fileNaming(id, 0.5, 9, "same", {}), false},
        {"another password", loginFile(id, 2.0, "different", {}), true},
        {"another title", renamed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const VaultStore::MergedFile merged = store->mergeFromBase(local, c.remote, std::nullopt);
        EXPECT_EQ(merged.conflicting, c.conflicting);
        const ItemOverview overview = store->overview(merged.file).overview;
        EXPECT_EQ(std::count(overview.tags.begin(), overview.tags.end(), "conflict"), c.conflicting ? 1 : 0);
        store->writeRawItem(merged.file);
        const ItemDetails details = store->details(id);
        EXPECT_TRUE(ItemMerge::holdsValue(details, "password", "same"));
        EXPECT_TRUE(ItemMerge::holdsValue(details, "password", "earlier")) << "the local history stays";
    }
}

// MARK: - Common copy

// The common copy of two copies of an item is the newest one kept here that both have seen, whatever either names;
// where the remote copy carries no vector (an older program wrote it), one both name, and never the copy the sync
// state records on the local copy's word alone.
TEST_F(VaultStoreSyncSupportTest, CommonCopyIsTheNewestKeptCopyBothHaveSeen) {
    auto item = test::loginOverview("mail");
    const std::string path = RemotePaths::item(item.id());
    Bytes synced = saveAt(item, 1.0, "synced");
    store->noteUpload(path, GitBlob::sha(synced));
    Bytes sent = saveAt(item, 2.0, "sent");  // made on synced, which is kept
    store->noteUpload(path, GitBlob::sha(sent));
    Bytes local = saveAt(item, 3.0, "local");  // made on sent, which is kept
    store->writeRawItem(sent, local);
    Bytes madeOnSent = saveAt(item, 4.0, "made on sent");  // beside local
    store->writeRawItem(local, madeOnSent);
    Bytes namesNothing = loginFile(item.id(), 6.0, "written by an older program", {});

    EXPECT_EQ(store->commonCopy(local, madeOnSent, std::nullopt), sent);
    EXPECT_EQ(store->commonCopy(madeOnSent, local, std::nullopt), sent);
    EXPECT_EQ(store->commonCopy(local, madeOnSent, GitBlob::sha(synced)), sent) << "the recorded copy is older";
    EXPECT_FALSE(store->commonCopy(local, namesNothing, GitBlob::sha(synced))) << "the remote copy names nothing";
    EXPECT_FALSE(store->commonCopy(local, namesNothing, GitBlob::sha(madeOnSent)));
    EXPECT_FALSE(store->commonCopy(local, namesNothing, std::nullopt));

    fs::remove(dir / "vault" / "sync.base" / item.id().uuidString() / GitBlob::sha(sent));
    EXPECT_EQ(store->commonCopy(local, madeOnSent, std::nullopt), synced) << "the newest one still kept";
}

// The remote copy, an older program's, does not name the copy this computer last held at the path (more copies came
// since than a record names, or the remote was put back to an older copy and changed there): that copy is no common
// copy, whatever the local copy was made on, since the remote copy may never have held it. One the remote copy names
// is, the newest first.
TEST_F(VaultStoreSyncSupportTest, TheCopyLastHeldAtThePathIsCommonOnlyWhereTheOlderProgramsCopyNamesIt) {
    auto item = test::loginOverview("mail");
    const std::string path = RemotePaths::item(item.id());
    const Bytes synced = saveAt(item, 1.0, "synced");
    SyncState state;
    state.record(path, "etag-1", synced);
    store->saveSyncState(state);
    const Bytes local = saveAt(item, 2.0, "local");
    std::vector<std::string> others;
    for (char c = '0'; c < '0' + static_cast<char>(ItemFile::madeFromCap); ++c) others.emplace_back(40, c);
    const Bytes remote = fileNaming(item.id(), 3.0, 20, "remote", others);

    EXPECT_FALSE(store->commonCopy(local, remote, GitBlob::sha(synced))) << "the remote copy does not name it";
    EXPECT_FALSE(store->commonCopy(local, remote, std::nullopt)) << "nothing known at the path";
    std::vector<std::string> namingSynced = others;
    namingSynced.back() = GitBlob::sha(synced);
    const Bytes remoteNamingSynced = fileNaming(item.id(), 3.0, 20, "remote", namingSynced);
    EXPECT_EQ(store->commonCopy(local, remoteNamingSynced, GitBlob::sha(synced)), synced);

    const Bytes pulled = fileNaming(item.id(), 2.5, 10, "pulled", {GitBlob::sha(synced)});
    store->notePull(path, GitBlob::sha(pulled), "etag-2");
    store->writeRawItem(pulled, local);
    const Bytes madeOnPulled = saveAt(item, 4.0, "made on the pulled copy");
    EXPECT_FALSE(store->commonCopy(madeOnPulled, remote, GitBlob::sha(synced)));
    namingSynced.front() = GitBlob::sha(pulled);
    const Bytes remoteNamingBoth = fileNaming(item.id(), 3.0, 20, "remote", namingSynced);
    EXPECT_EQ(store->commonCopy(madeOnPulled, remoteNamingBoth, GitBlob::sha(synced)), pulled) << "the newer one";
}

// A sync that gave up keeps the notes of the copies the item's file is or names, and no others; a kept copy the file
// does not name goes at the item's next change.
TEST_F(VaultStoreSyncSupportTest, ASyncThatGaveUpKeepsOnlyTheNotesOfCopiesTheItemFileIsOrNames) {
    auto item = test::loginOverview("mail");
    const std::string path = RemotePaths::item(item.id());
    const Bytes first = saveAt(item, 1.0, "first");
    store->noteUpload(path, GitBlob::sha(first));
    const Bytes second = saveAt(item, 2.0, "second");  // names first
    store->noteUpload(path, GitBlob::sha(second));
    saveAt(item, 3.0, "third");  // names second and first
    const Bytes elsewhere = fileNaming(item.id(), 2.5, 9, "a copy the file was not made on", {});
    store->keepSyncBase(elsewhere);
    store->noteMerge(path, std::string(40, 'e'), GitBlob::sha(elsewhere));
    store->noteUpload(path, std::string(40, 'e'));

    auto other = test::loginOverview("bank");
    const Bytes pulled = saveAt(other, 1.0, "pulled");
    store->notePull(RemotePaths::item(other.id()), GitBlob::sha(pulled), "etag");

    store->trimNotes();
    EXPECT_EQ(store->notedUploads(),
              (std::map<std::string, std::set<std::string>>{{path, {GitBlob::sha(first), GitBlob::sha(second)}}}));
    EXPECT_TRUE(store->notedMerges().empty());
    EXPECT_EQ(store->notedPulls().size(), 1u) << "the pulled copy is the item's file";
    saveAt(item, 4.0, "fourth");
    EXPECT_FALSE(store->syncBase(item.id(), GitBlob::sha(elsewhere)));
    EXPECT_EQ(store->syncBase(item.id(), GitBlob::sha(first)), first);
    EXPECT_EQ(store->syncBase(item.id(), GitBlob::sha(second)), second);
}

// A copy a merge kept stays while the item's file names it or the sync state records it, and no longer; an item never
// keeps more than the copies its file names, the one the state records and the one being kept.
TEST_F(VaultStoreSyncSupportTest, KeptCopiesStayWhileTheFileNamesThemOrTheStateRecordsThem) {
    auto item = test::loginOverview("mail");
    const std::string path = RemotePaths::item(item.id());
    saveAt(item, 1.0, "local");
    const Bytes remote = fileNaming(item.id(), 2.0, 5, "remote", {});
    const std::string sha = GitBlob::sha(remote);
    store->keepSyncBase(remote);
    EXPECT_EQ(store->syncBase(item.id(), sha), remote) << "kept for the merge about to be written";
    store->writeRawItem(fileNaming(item.id(), 3.0, 6, "merged", {sha}));
    EXPECT_EQ(store->syncBase(item.id(), sha), remote) << "the merged file names it";

    SyncState state;
    state.record(path, "etag", remote);
    store->saveSyncState(state);
    store->writeRawItem(fileNaming(item.id(), 4.0, 7, "names nothing", {}));
    EXPECT_EQ(store->syncBase(item.id(), sha), remote) << "the state records it";

    state.record(path, "etag-2", *store->itemData(item.id()));
    store->saveSyncState(state);
    for (int merge = 0; merge < 30; ++merge)
        store->keepSyncBase(fileNaming(item.id(), 5.0 + merge, 8 + merge, "remote " + std::to_string(merge), {}));
    EXPECT_FALSE(store->syncBase(item.id(), sha));
    EXPECT_EQ(keptCopies(dir / "vault", item.id()).size(), 1u) << "merges cut short keep one copy, not thirty";
}
