// A save of an edit names the copy it was made from: when the item changed meanwhile (a sync took another
// computer's copy, another save came first), the edit goes into the current copy field by field instead of over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Model/ItemFile.h"
#include "Model/ItemFileHeader.h"
#include "Store/VaultStore.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"

using namespace drovane;

namespace {

using Change = std::function<void(ItemOverview&, ItemDetails&)>;

bool has(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

class VaultStoreEditTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::shared_ptr<VaultStore> store = test::makeVault(dir / "vault");
    UUID id = UUID::random();

    void SetUp() override {
        ItemOverview item = test::loginOverview("mail", id);
        item.username = "ann@example.com";
        item.urls = {"https://mail.example.com"};
        item.tags = {"home"};
        store->save(item, test::loginDetails("pw-0", "notes-0"));
    }

    // Another save of the item (as a pull of another computer's copy would leave it) after `change`.
    void changeMeanwhile(const Change& change) {
        VaultStore::ItemCopy copy = store->readForEdit(id);
        change(copy.overview, copy.details);
        store->save(copy.overview, copy.details);
    }

    // The edit `change` made on `copy` and saved with it as its base.
    ItemOverview saveEdit(VaultStore::ItemCopy copy, const Change& change) {
        change(copy.overview, copy.details);
        return store->save(copy.overview, copy.details, copy.base);
    }

    VaultStore::ItemCopy stored() { return store->readForEdit(id); }

    bool inHistory(const std::string& field, const std::string& value) {
        const ItemDetails details = store->details(id);
        return std::any_of(details.history.begin(), details.history.end(),
                           [&](const SecretRevision& r) { return r.field == field && r.value == value; });
    }
};

const std::pair<const char*, Change> otherChanges[] = {
    {"the password", [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "theirs"; }},
    {"the notes", [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "theirs"; }},
    {"the username", [](ItemOverview& o, ItemDetails&) { o.username = "theirs"; }},
    {"a URL", [](ItemOverview& o, ItemDetails&) { o.urls = {"theirs"}; }},
    {"the title", [](ItemOverview& o, ItemDetails&) { o.title = "theirs"; }},
    {"a tag", [](ItemOverview& o, ItemDetails&) { o.tags.push_back("theirs"); }},
};

// Whether the item holds "theirs" where `what` put it.
bool holdsTheirs(const char* what, const VaultStore::ItemCopy& copy) {
    const std::string field = what;
    if (field == "the password") return copy.details.fields.at("password") == "theirs";
    if (field == "the notes") return copy.details.fields.at("notes") == "theirs";
    if (field == "the username") return copy.overview.username == "theirs";
    if (field == "a URL") return copy.overview.urls == std::vector<std::string>{"theirs"};
    if (field == "the title") return copy.overview.title == "theirs";
    return has(copy.overview.tags, "theirs");
}

}  // namespace

// Nothing came between the read and the save: the edit is written as any save is.
TEST_F(VaultStoreEditTest, EditOfAnUnchangedCopyIsAPlainSave) {
    const uint64_t before = *store->itemVersion(id);
    ItemOverview written = saveEdit(stored(), [](ItemOverview& o, ItemDetails& d) {
        o.title = "mine";
        d.fields["password"] = "pw-1";
    });
    const VaultStore::ItemCopy after = stored();
    EXPECT_EQ(*store->itemVersion(id), before + 1);
    EXPECT_EQ(after.overview, written);
    EXPECT_EQ(after.overview.title, "mine");
    EXPECT_EQ(after.overview.tags, std::vector<std::string>{"home"});
    EXPECT_EQ(after.details.fields.at("password"), "pw-1");
    EXPECT_EQ(after.details.history,
              (std::vector<SecretRevision>{SecretRevision("password", "pw-0", written.updatedAt)}));
}

// What only the other save changed stays; what only the edit changed comes in; nothing is tagged. For every field the
// other changes, and for an edit of the password (the sheet, the item page's regenerate) and of the favourite flag.
TEST_F(VaultStoreEditTest, EditTakesWhatOnlyTheOtherChangedFieldByField) {
    const std::pair<const char*, Change> edits[] = {
        {"a new password", [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "mine"; }},
        {"favorite", [](ItemOverview& o, ItemDetails&) { o.favorite = true; }},
    };
    for (const auto& [what, other] : otherChanges) {
        for (const auto& [edited, edit] : edits) {
            SCOPED_TRACE(std::string(what) + " meanwhile, " + edited + " in the edit");
            id = UUID::random();  // the item afresh
            SetUp();
            const VaultStore::ItemCopy open = stored();
            changeMeanwhile(other);
            const ItemOverview written = saveEdit(open, edit);

            const VaultStore::ItemCopy after = stored();
            EXPECT_EQ(after.overview, written);
            if (std::string(edited) == "a new password" && std::string(what) == "the password") {
                // Both changed it: the later (the edit) is current, the other in the history, and the item tagged.
                EXPECT_EQ(after.details.fields.at("password"), "mine");
                EXPECT_TRUE(inHistory("password", "theirs"));
                EXPECT_TRUE(has(after.overview.tags, "conflict"));
                continue;
            }
            EXPECT_TRUE(holdsTheirs(what, after));
            if (std::string(edited) == "favorite")
                EXPECT_TRUE(after.overview.favorite);
            else
                EXPECT_EQ(after.details.fields.at("password"), "mine");
            EXPECT_FALSE(has(after.overview.tags, "conflict"));
            EXPECT_TRUE(inHistory("password", "pw-0") || after.details.fields.at("password") == "pw-0");
        }
    }
}

// Both changed the notes: the edit, the later, is current; the other's notes lead the history; the item is tagged.
TEST_F(VaultStoreEditTest, BothChangingOneFieldKeepBothAndTagTheItem) {
    const VaultStore::ItemCopy open = stored();
    changeMeanwhile([](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "their notes"; });
    const Timestamp theirs = stored().overview.updatedAt;
    const ItemOverview written = saveEdit(open, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "my notes"; });

    const VaultStore::ItemCopy after = stored();
    EXPECT_EQ(after.details.fields.at("notes"), "my notes");
    EXPECT_EQ(after.details.fields.at("password"), "pw-0");
    ASSERT_FALSE(after.details.history.empty());
    EXPECT_EQ(after.details.history.front(), SecretRevision("notes", "their notes", theirs));
    EXPECT_EQ(after.overview.tags, (std::vector<std::string>{"home", "conflict"}));
    EXPECT_EQ(written, after.overview);
}

// The other copy carries the later time (its computer's clock runs ahead): it stays current, and the edit's value
// leads the history, under the tag. The title and the user name keep the losing text in the history as well.
TEST_F(VaultStoreEditTest, LaterCopyWinsAndTheEditsValuesGoToTheHistory) {
    const VaultStore::ItemCopy open = stored();
    VaultStore::ItemCopy ahead = stored();
    ahead.overview.title = "their title";
    ahead.overview.username = "their name";
    ahead.overview.updatedAt = now() + 3600;
    ahead.details.fields["notes"] = "their notes";
    store->save(ahead.overview, ahead.details, false);
    saveEdit(open, [](ItemOverview& o, ItemDetails& d) {
        o.title = "my title";
        o.username = "my name";
        d.fields["notes"] = "my notes";
        d.fields["password"] = "my password";
    });

    const VaultStore::ItemCopy after = stored();
    EXPECT_EQ(after.overview.title, "their title");
    EXPECT_EQ(after.overview.username, "their name");
    EXPECT_EQ(after.details.fields.at("notes"), "their notes");
    EXPECT_EQ(after.details.fields.at("password"), "my password") << "only the edit changed it";
    for (const auto& [field, value] :
         {std::pair{"title", "my title"}, std::pair{"username", "my name"}, std::pair{"notes", "my notes"}})
        EXPECT_TRUE(inHistory(field, value)) << field;
    EXPECT_TRUE(inHistory("password", "pw-0"));
    EXPECT_TRUE(has(after.overview.tags, "conflict"));
}

// Lists keep what either added and lose what either removed; changing them on both sides is no conflict.
TEST_F(VaultStoreEditTest, ListsKeepWhatEitherAddedAndLoseWhatEitherRemoved) {
    const VaultStore::ItemCopy open = stored();
    changeMeanwhile([](ItemOverview& o, ItemDetails&) {
        o.urls.push_back("https://theirs.example.com");
        o.tags = {"work"};
    });
    saveEdit(open, [](ItemOverview& o, ItemDetails&) {
        o.urls = {"https://mine.example.com"};
        o.tags.push_back("mine");
    });
    const VaultStore::ItemCopy after = stored();
    EXPECT_EQ(after.overview.urls,
              (std::vector<std::string>{"https://theirs.example.com", "https://mine.example.com"}));
    EXPECT_EQ(after.overview.tags, (std::vector<std::string>{"work", "mine"}));
}

// The item was deleted meanwhile: the edit brings it back, tagged, with nothing of it lost.
TEST_F(VaultStoreEditTest, EditOfAnItemDeletedMeanwhileBringsItBackTagged) {
    const VaultStore::ItemCopy open = stored();
    store->deleteItem(id);
    saveEdit(open, [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "mine"; });
    const VaultStore::ItemCopy after = stored();
    EXPECT_EQ(after.details.fields.at("password"), "mine");
    EXPECT_EQ(after.details.fields.at("notes"), "notes-0");
    EXPECT_TRUE(has(after.overview.tags, "conflict"));
    EXPECT_EQ(store->loadOverviews().items.size(), 1u);
}

// A deletion that came while the item was open, its computer's clock an hour ahead of this one or behind: the save,
// made on a live copy after it, brings the item back whatever the clocks say, tagged, its history holding what the
// save replaced.
TEST_F(VaultStoreEditTest, SaveAfterADeletionBringsTheItemBackWhateverTheClocks) {
    for (double offset : {3600.0, -3600.0}) {
        changeMeanwhile([](ItemOverview& o, ItemDetails& d) {
            o.tags = {"home"};
            d.fields["password"] = "pw-0";
        });
        const VaultStore::ItemCopy open = stored();
        {
            // The deletion as a sync takes it from a computer whose clock reads `offset` seconds off.
            std::shared_ptr<VaultStore> other =
                VaultStore::open(dir / "vault", UUID::random(), [offset] { return now() + offset; });
            other->unlock(test::password());
            other->deleteItem(id);
        }
        saveEdit(open, [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "mine"; });
        const VaultStore::ItemCopy after = stored();
        EXPECT_EQ(after.details.fields.at("password"), "mine") << offset;
        EXPECT_EQ(after.details.fields.at("notes"), "notes-0") << offset;
        EXPECT_EQ(after.overview.title, "mail") << offset;
        EXPECT_TRUE(has(after.overview.tags, "conflict")) << offset;
        EXPECT_TRUE(inHistory("password", "pw-0")) << offset << ": what the save replaced";
        EXPECT_EQ(store->loadOverviews().items.size(), 1u) << offset;
    }
}

// The item file is put back to an older copy (a restored backup) while an edit of the newer one is open: the save
// does not take the older file's values for changes made since, so the newer values the edit began with stay.
TEST_F(VaultStoreEditTest, SaveOverAFileOlderThanItsBaseLosesNothing) {
    const Bytes older = *store->itemData(id);
    changeMeanwhile([](ItemOverview& o, ItemDetails& d) {
        o.username = "theirs@example.com";
        d.fields["password"] = "their password";
        d.fields["notes"] = "their notes";
    });
    const VaultStore::ItemCopy open = stored();
    std::filesystem::remove(dir / "vault" / "items" / (id.uuidString() + ".vitem"));
    store->writeRawItem(older);
    saveEdit(open, [](ItemOverview& o, ItemDetails&) { o.title = "my title"; });
    const VaultStore::ItemCopy after = stored();
    EXPECT_EQ(after.overview.title, "my title");
    EXPECT_EQ(after.overview.username, "theirs@example.com");
    EXPECT_EQ(after.details.fields.at("password"), "their password");
    EXPECT_EQ(after.details.fields.at("notes"), "their notes");
    EXPECT_TRUE(inHistory("password", "pw-0")) << "the older file's values are kept too";
    EXPECT_TRUE(has(after.overview.tags, "conflict"));
    EXPECT_GT(ItemFileHeader::decode(*store->itemData(id)).version(), ItemFileHeader::decode(open.base).version());
}

// A deleted item (a sync may just have taken its deletion) is told apart from an unreadable one.
TEST_F(VaultStoreEditTest, ReadForEditOfADeletedItemSaysItWasDeleted) {
    store->deleteItem(id);
    try {
        store->readForEdit(id);
        FAIL() << "a tombstone opened for editing";
    } catch (const VaultError& error) {
        EXPECT_EQ(error, VaultStore::deletedItem(id));
        EXPECT_EQ(std::string(error.what()), "Item " + id.uuidString() + " was deleted.");
    }
}

// A sync's merge of two copies keeps the loser's title and user name in the history and its addresses and tags
// beside the winner's.
TEST_F(VaultStoreEditTest, MergeOfTwoCopiesKeepsTheLosersOverviewTexts) {
    VaultStore::ItemCopy loser = stored();
    loser.overview.title = "loser title";
    loser.overview.username = "loser name";
    loser.overview.urls = {"https://loser.example.com"};
    loser.overview.tags = {"loser"};
    loser.overview.updatedAt = 1.0;
    store->save(loser.overview, loser.details, false);
    const Bytes loserFile = *store->itemData(id);
    VaultStore::ItemCopy winner = stored();
    winner.overview.title = "winner title";
    winner.overview.username = "winner name";
    winner.overview.urls = {"https://winner.example.com"};
    winner.overview.tags = {};
    winner.overview.updatedAt = 2.0;
    store->save(winner.overview, winner.details, false);

    store->writeRawItem(store->mergeConflict(loserFile, *store->itemData(id)));
    const VaultStore::ItemCopy after = stored();
    EXPECT_EQ(after.overview.title, "winner title");
    EXPECT_EQ(after.overview.username, "winner name");
    EXPECT_EQ(after.overview.urls,
              (std::vector<std::string>{"https://winner.example.com", "https://loser.example.com"}));
    EXPECT_EQ(after.overview.tags, (std::vector<std::string>{"loser", "conflict"}));
    EXPECT_TRUE(inHistory("title", "loser title"));
    EXPECT_TRUE(inHistory("username", "loser name"));
}
