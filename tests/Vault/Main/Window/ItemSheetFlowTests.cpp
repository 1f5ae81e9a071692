// The editor sheets' flows over a real session and vault: the forms they open with, and saves that succeed or fail
// (a failed save answers its text, so the sheet can stay open, and selects nothing).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "Main/ItemSheetFlow.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"

using namespace drovane;
namespace fs = std::filesystem;

namespace {

// The sheet flows' answer; the rig's session writes on the calling thread, so it is there at once.
std::optional<QString> answered(const std::function<void(ItemSheetFlow::Answer)>& save) {
    std::optional<std::optional<QString>> answer;
    save([&](std::optional<QString> failure) { answer = std::move(failure); });
    if (!answer) throw std::logic_error("the save did not answer");
    return *answer;
}

// Saves a new item through the flow, handing it the window state so that a successful save can
// select the item and adjust the sidebar and search.
std::optional<QString> saveNew(VaultSession& session, MainWindowState& state, const ItemEditorForm::Result& result) {
    return answered([&](ItemSheetFlow::Answer answer) {
        ItemSheetFlow::saveNewItem(session, state, result.overview, result.details, std::move(answer));
    });
}

// Passes form.base, the item as the edit form read it, beside the built result, so the save can
// keep changes stored since the form was opened.
std::optional<QString> saveEdited(VaultSession& session, const ItemEditorForm& form,
                                  const ItemEditorForm::Result& result) {
    return answered([&](ItemSheetFlow::Answer answer) {
        ItemSheetFlow::saveEditedItem(session, result.overview, result.details, form.base, std::move(answer));
    });
}

using Choice = SyncCoordinator::ItemSyncChoice;

class ItemSheetFlowTest : public ::testing::Test {
  protected:
    // Stores a login directly through the session, bypassing the sheet flows, and returns the
    // overview as the session lists it rather than the one built here.
    ItemOverview add(const std::string& title, ItemFields fields) {
        const ItemOverview overview(UUID::random(), ItemType::login, title, std::string("ada"), {}, {}, {},
                                    std::nullopt, false, 1, 1);
        EXPECT_TRUE(test::saved(session, overview, ItemDetails(std::move(fields), {})));
        // Dereferencing assumes the save above succeeded; if it did not, the item is missing from
        // items() and this read is undefined.
        return *std::ranges::find(session.items(), overview.id(), &ItemOverview::id);
    }

    // Replaces the vault's items folder by a file, so that writing an item fails; undone by the returned call.
    std::function<void()> breakItemsFolder() {
        const fs::path items = rig.defaultVault() / "items";
        // The real folder is moved aside rather than deleted, so the returned call can put it back
        // with its items intact.
        fs::rename(items, items.string() + ".aside");
        // A regular file now stands at the folder's path, so any write into items/ fails.
        std::ofstream(items) << "not a folder";
        return [items] {
            // The file is removed first because renaming the folder back onto an existing path
            // would not succeed.
            fs::remove(items);
            fs::rename(items.string() + ".aside", items);
        };
    }

    // Members are initialised in declaration order: the rig first, then the unlocked session taken
    // from it, then the state built on its settings; reordering them would use the rig before it
    // exists.
    test::SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    MainWindowState state{rig.settings};
};

// Only a category selection carries into the form's categoryID; a type, a tag, All items or no
// selection leave it empty, and the form's type comes from the argument even when another type is
// selected.
TEST_F(ItemSheetFlowTest, ANewItemIsFiledUnderTheSelectedCategoryOnly) {
    const UUID category = UUID::random();
    struct Case {
        std::optional<SidebarSelection> selection;
        std::optional<UUID> expected;
    } cases[] = {{SidebarSelection::category(category), category},
                 {SidebarSelection::type(ItemType::apiKey), std::nullopt},
                 {SidebarSelection::tag("work"), std::nullopt},
                 {SidebarSelection::all(), std::nullopt},
                 {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        state.setSelection(c.selection);
        const ItemEditorForm form = ItemSheetFlow::newItemForm(ItemType::sshKey, state);
        EXPECT_EQ(form.type, ItemType::sshKey);
        EXPECT_FALSE(form.existing);
        EXPECT_EQ(form.categoryID, c.expected);
        EXPECT_EQ(form.syncChoice, Choice::followCategory);
    }
}

// No override maps to followCategory, true to always and false to never.
TEST_F(ItemSheetFlowTest, TheEditFormHoldsTheStoredDetailsAndTheItemsSyncChoice) {
    const ItemOverview item = add("Mail", {{"password", "pw"}});
    struct Case {
        std::optional<bool> override;
        Choice choice;
    } cases[] = {{std::nullopt, Choice::followCategory}, {true, Choice::always}, {false, Choice::never}};
    for (const Case& c : cases) {
        // Overrides are cleared on each pass so one case's choice cannot leak into the next.
        rig.sync().currentSelection.itemOverrides.clear();
        if (c.override) rig.sync().currentSelection.itemOverrides[item.id()] = *c.override;
        const ItemEditorForm form = ItemSheetFlow::editForm(session, item);
        EXPECT_EQ(form.syncChoice, c.choice);
        EXPECT_EQ(form.title, "Mail");
        EXPECT_EQ(form.existing->id(), item.id());
        EXPECT_FALSE(form.detailsUnreadable);
        EXPECT_EQ(form.fields, (ItemFields{{"password", "pw"}}));
        EXPECT_TRUE(form.canSave());
    }
}

// The kept item is added after the spoiled one, so spoiling touches only the first item's details.
TEST_F(ItemSheetFlowTest, DetailsThatCannotBeReadOpenAnEditorThatCannotSave) {
    const ItemOverview spoiled = add("Spoiled", {{"password", "pw"}});
    rig.spoilDetails(spoiled.id());
    const ItemOverview kept = add("Kept", {{"password", "pw"}});
    EXPECT_TRUE(ItemSheetFlow::editForm(session, spoiled).detailsUnreadable);
    EXPECT_FALSE(ItemSheetFlow::editForm(session, spoiled).canSave());

    session.store()->lock();  // the keys are gone: nothing can be read
    // Once locked, even intact details cannot be read, and the form opens with no fields rather
    // than failing.
    EXPECT_TRUE(ItemSheetFlow::editForm(session, kept).detailsUnreadable);
    EXPECT_TRUE(ItemSheetFlow::editForm(session, kept).fields.empty());
}

// The same built result is saved twice: first into a broken folder, then after repair.
TEST_F(ItemSheetFlowTest, ASavedNewItemIsSelectedAndAFailedOneAnswersWhyAndSelectsNothing) {
    ItemEditorForm form = ItemSheetFlow::newItemForm(ItemType::login, state);
    form.title = "Bank";
    form.fields["password"] = "pw";
    const ItemEditorForm::Result result = form.build();

    auto repair = breakItemsFolder();
    const auto failure = saveNew(session, state, result);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    // The failure text is also what the session reports as its last error.
    EXPECT_EQ(session.lastError(), failure);
    EXPECT_FALSE(state.selectedItem());
    EXPECT_TRUE(session.items().empty());
    EXPECT_TRUE(rig.sync().calls.empty()) << "no sync is asked for after a failure";

    repair();
    // After repair the identical result saves, is selected and is the only item listed.
    EXPECT_EQ(saveNew(session, state, result), std::nullopt);
    EXPECT_EQ(state.selectedItem(), result.overview.id());
    ASSERT_EQ(session.items().size(), 1u);
    EXPECT_EQ(session.items()[0].title, "Bank");
    // Exactly one sync request is recorded, for the successful save alone.
    EXPECT_EQ(rig.sync().calls, (std::vector<std::string>{"request item saved 2"}));
}

// A new item's page opens beside its row: where the list would not show the item, the search makes way, and where
// that is not enough, All items is shown; where the list shows it, nothing moves.
TEST_F(ItemSheetFlowTest, ASavedNewItemIsBroughtIntoTheList) {
    // The existing Mail item lets the query "mail" match something while not matching the new Bank
    // item.
    add("Mail", {{"password", "pw"}});
    struct Case {
        const char* name;
        std::optional<SidebarSelection> selection;
        std::string query;
        std::optional<SidebarSelection> expectedSelection;
        std::string expectedQuery;
    } cases[] = {
        {"a search it matches", SidebarSelection::all(), "bank", SidebarSelection::all(), "bank"},
        {"a search it does not match", SidebarSelection::all(), "mail", SidebarSelection::all(), ""},
        {"a kind it is of", SidebarSelection::type(ItemType::login), "", SidebarSelection::type(ItemType::login), ""},
        {"Recent", SidebarSelection::recent(), "", SidebarSelection::recent(), ""},
        {"Favorites", SidebarSelection::favorites(), "", SidebarSelection::all(), ""},
        {"another kind and a search", SidebarSelection::type(ItemType::apiKey), "mail", SidebarSelection::all(), ""},
    };
    // Each case saves another Bank item, so items accumulate; only the selection and query after
    // the save are checked, not the item count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.setSelection(c.selection);
        state.setQuery(c.query);
        ItemEditorForm form = ItemSheetFlow::newItemForm(ItemType::login, state);
        form.title = "Bank";
        const ItemEditorForm::Result result = form.build();
        // Favorites gives way to All items because a new item is not a favorite, while Recent and
        // the login type already show it.
        ASSERT_EQ(saveNew(session, state, result), std::nullopt);
        EXPECT_EQ(state.selectedItem(), result.overview.id());
        EXPECT_EQ(state.selection(), c.expectedSelection);
        EXPECT_EQ(state.query(), c.expectedQuery);
    }
}

TEST_F(ItemSheetFlowTest, AnEditedItemIsSavedInPlaceAndAFailureLeavesTheStoredOne) {
    const ItemOverview item = add("Mail", {{"password", "old"}});
    state.setSelectedItem(item.id());
    // Clears the request recorded by add, so only the edit's own sync request is counted below.
    rig.sync().calls.clear();
    ItemEditorForm form = ItemSheetFlow::editForm(session, item);
    form.title = "Mail at work";
    form.fields["password"] = "new";
    const ItemEditorForm::Result result = form.build();

    auto repair = breakItemsFolder();
    // A failed edit answers a failure text, and the repair below runs before anything is read
    // back.
    EXPECT_TRUE(saveEdited(session, form, result));
    repair();
    // The stored title and password are the old ones: the failed save changed neither.
    EXPECT_EQ(session.items()[0].title, "Mail");
    EXPECT_EQ(session.store()->details(item.id()).fields.at("password"), "old");

    // The same form and result are reused after repair, and the edit overwrites the item in place
    // rather than adding one.
    EXPECT_EQ(saveEdited(session, form, result), std::nullopt);
    EXPECT_EQ(session.items()[0].title, "Mail at work");
    EXPECT_EQ(session.store()->details(item.id()).fields.at("password"), "new");
    // The selection set before the edit is kept.
    EXPECT_EQ(state.selectedItem(), item.id());
    EXPECT_EQ(rig.sync().calls, (std::vector<std::string>{"request item saved 2"}));
}

// The form holds the item as one read of its file shows it, and names that file: what changed meanwhile (here
// another save of the notes, as a sync taking another computer's change would) stays beside the edit.
TEST_F(ItemSheetFlowTest, AnEditSavedAfterTheItemChangedKeepsTheChange) {
    const ItemOverview item = add("Mail", {{"password", "old"}, {"notes", "old notes"}});
    ItemEditorForm form = ItemSheetFlow::editForm(session, item);
    // The form's base equals the item data stored at the time the form was opened.
    EXPECT_EQ(form.base, session.store()->itemData(item.id()));

    // Reads and saves the item again outside the form, changing only its notes, so the store now
    // differs from the form's base.
    VaultStore::ItemCopy meanwhile = session.store()->readForEdit(item.id());
    meanwhile.details.fields["notes"] = "new notes";
    session.store()->save(meanwhile.overview, meanwhile.details);
    form.fields["password"] = "new";
    // The form's fields still hold the old notes, but because they match the base, the newer
    // stored notes win and the edited password is also kept.
    ASSERT_EQ(saveEdited(session, form, form.build()), std::nullopt);

    const ItemDetails saved = session.store()->details(item.id());
    EXPECT_EQ(saved.fields.at("password"), "new");
    EXPECT_EQ(saved.fields.at("notes"), "new notes");
    // Tags were touched by neither side, so they stay empty.
    EXPECT_EQ(session.items()[0].tags, std::vector<std::string>{}) << "nothing was changed on both sides";
}

// start() without unlocking leaves the session with no store, and the new-item flow answers this
// fixed text instead of writing.
TEST(ItemSheetFlow, WithoutAStoreTheSaveSaysTheVaultIsLocked) {
    test::SessionRig rig;
    VaultSession& noVault = rig.start();
    MainWindowState state{rig.settings};
    ASSERT_FALSE(noVault.store());
    // The form is built with no category, since there is no window selection to take one from.
    ItemEditorForm form = ItemEditorForm::forNewItem(ItemType::login, std::nullopt);
    form.title = "Bank";
    const auto result = form.build();
    EXPECT_EQ(saveNew(noVault, state, result), "The vault is locked.");
}

}  // namespace
