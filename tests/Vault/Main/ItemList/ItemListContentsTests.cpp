// The item list's contents over a real vault: following the session, the selection and the search text, and where
// a favourite toggle puts the item.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "ItemListFixtures.h"
#include "Main/ItemListContents.h"
#include "Main/ItemQuickActions.h"
#include "Main/MainWindowState.h"
#include "Session/Clipboard.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/FileContents.h"

namespace drovane::test {
namespace {

using Titles = std::vector<std::string>;
namespace fs = std::filesystem;

class ItemListContentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session = &rig.startUnlocked();
        items = saveItems(*session, {{.title = "Bank", .favorite = true, .fields = {{"password", "1"}}},
                                     {.title = "Mail", .fields = {{"password", "2"}}},
                                     {.title = "Shop", .tags = {"Home"}, .fields = {{"password", "3"}}},
                                     {.title = "Stripe", .type = ItemType::apiKey, .fields = {{"apiKey", "4"}}}});
        contentsOwner = std::make_unique<ItemListContents>(*session, state);
    }
    Titles shown() const { return titlesOf(contentsOwner->items()); }

    SessionRig rig;
    VaultSession* session = nullptr;
    std::vector<ItemOverview> items;
    MainWindowState state{rig.settings};
    std::unique_ptr<ItemListContents> contentsOwner;
    ItemListContents& contents() { return *contentsOwner; }
};

// An item whose file cannot be read is listed first among all items, as an unreadable row, so that every item the
// Overview counts can be found; lists of part of the vault and searches, which know nothing of it, leave it out.
TEST_F(ItemListContentsTest, AnItemWhoseFileCannotBeReadIsListedAmongAllItems) {
    const UUID damaged = items[1].id();
    test::writeBytes(session->store()->itemsURL() / (damaged.uuidString() + ".vitem"), Bytes{'x'});
    session->reload();
    ASSERT_EQ(session->unreadableFiles(), (std::vector<UnreadableItem>{{damaged, {ItemFileProblem::Kind::damaged}}}));
    EXPECT_EQ(contents().count(), 4u);
    EXPECT_TRUE(contents().model().isUnreadable(0));
    EXPECT_EQ(contents().model().id(0), damaged);
    EXPECT_EQ(shown(), (Titles{"Stripe", "Shop", "Bank"}));
    state.setSelection(SidebarSelection::home());
    EXPECT_EQ(contents().model().row(damaged), 0);
    for (const SidebarSelection& part : {SidebarSelection::favorites(), SidebarSelection::type(ItemType::login)}) {
        state.setSelection(part);
        EXPECT_FALSE(contents().model().row(damaged));
    }
    state.setSelection(SidebarSelection::all());
    state.setQuery("a");
    EXPECT_FALSE(contents().model().row(damaged));
    state.setQuery("");
    session->lock();
    EXPECT_EQ(contents().count(), 0u);
}

// Each way an item's file cannot be read, as a load of the vault finds it, is carried to its row: the row reads
// "Unreadable item", and its accessible description says what is wrong with which file. A file put right (or wrong
// in another way) changes the row at the next load.
TEST_F(ItemListContentsTest, EachUnreadableRowSaysWhatIsWrongWithWhichFile) {
    using Kind = ItemFileProblem::Kind;
    const fs::path itemsFolder = session->store()->itemsURL();
    const auto fileOf = [&](const ItemOverview& item) { return itemsFolder / (item.id().uuidString() + ".vitem"); };
    // An older copy of Shop's file, put back once the item has been saved again.
    const Bytes olderShop = test::readBytes(fileOf(items[2]));
    ItemOverview shop = items[2];
    shop.title = "Shop again";
    session->store()->save(shop, session->store()->details(shop.id()));

    test::writeBytes(fileOf(items[0]), Bytes{'x'});  // Bank: damaged
    fs::remove(fileOf(items[1]));                    // Mail: missing
    test::writeBytes(fileOf(items[2]), olderShop);   // Shop: an older copy
    fs::remove(fileOf(items[3]));                    // Stripe: a folder in place of its file
    fs::create_directory(fileOf(items[3]));
    session->reload();

    const std::map<UUID, std::pair<ItemFileProblem, QString>> expected = {
        {items[0].id(), {{Kind::damaged}, "Its file is damaged: "}},
        {items[1].id(), {{Kind::missing}, "Its file is missing: "}},
        {items[2].id(), {{Kind::olderCopy}, "Its file is an older copy: "}},
        {items[3].id(), {{Kind::notReadable, EISDIR}, "Its file cannot be read (it is a folder): "}},
    };
    const ItemListModel& model = contents().model();
    ASSERT_EQ(model.rowCount(), 4);
    for (int row = 0; row < model.rowCount(); ++row) {
        const std::optional<UnreadableItem> unreadable = model.unreadableItem(row);
        ASSERT_TRUE(unreadable);
        SCOPED_TRACE(unreadable->id.uuidString());
        const auto& [problem, words] = expected.at(unreadable->id);
        EXPECT_EQ(unreadable->problem, problem);
        const QModelIndex index = model.index(row);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), "Unreadable item");
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), "Unreadable item");
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(),
                  words + "items/" + QString::fromStdString(unreadable->id.uuidString()) + ".vitem");
    }

    // The missing file comes back damaged: the row says so, though the same items are unreadable.
    test::writeBytes(fileOf(items[1]), Bytes{'y'});
    session->reload();
    const std::optional<int> mail = model.row(items[1].id());
    ASSERT_TRUE(mail);
    EXPECT_EQ(model.unreadableItem(*mail)->problem, ItemFileProblem{Kind::damaged});
}

TEST_F(ItemListContentsTest, FollowsTheSessionTheSelectionAndTheQuery) {
    EXPECT_EQ(shown(), (Titles{"Stripe", "Shop", "Mail", "Bank"}));
    EXPECT_EQ(contents().title(), "All items");
    EXPECT_EQ(contents().count(), 4u);
    EXPECT_EQ(contents().emptyKind(), std::nullopt);
    EXPECT_EQ(contents().model().rowCount(), 4);
    EXPECT_EQ(contents().model().data(contents().model().index(0), Qt::DisplayRole).toString(), "Stripe");

    state.setSelection(SidebarSelection::type(ItemType::login));
    EXPECT_EQ(shown(), (Titles{"Shop", "Mail", "Bank"}));
    EXPECT_EQ(contents().title(), "Login");

    state.setQuery("ba");
    EXPECT_EQ(shown(), (Titles{"Bank"}));
    EXPECT_EQ(contents().title(), "Results in Login");

    state.setQuery("nothing like it");
    EXPECT_EQ(contents().count(), 0u);
    EXPECT_EQ(contents().emptyKind(), ItemListRules::EmptyKind::noMatches);

    state.setQuery("");
    state.setSelection(SidebarSelection::favorites());
    EXPECT_EQ(shown(), (Titles{"Bank"}));
    state.setSelection(SidebarSelection::tag("Away"));
    EXPECT_EQ(contents().emptyKind(), ItemListRules::EmptyKind::noItems);

    // A new item appears as soon as the session has it; the selection "none" lists like the Overview.
    state.setSelection(std::nullopt);
    saveItems(*session, {{.title = "Wiki", .fields = {{"password", "5"}}}});
    EXPECT_EQ(shown(), (Titles{"Wiki", "Stripe", "Shop", "Mail", "Bank"}));

    session->lock();
    EXPECT_EQ(contents().count(), 0u);
    EXPECT_EQ(contents().emptyKind(), ItemListRules::EmptyKind::noItems);
}

TEST_F(ItemListContentsTest, TheTitleOfACategoryFollowsItsName) {
    const std::optional<UUID> id = session->saveCategory(std::nullopt, "Work", "folder", "blue");
    ASSERT_TRUE(id);
    state.setSelection(SidebarSelection::category(*id));
    EXPECT_EQ(contents().title(), "Work");
    session->saveCategory(id, "Office", "folder", "blue");
    EXPECT_EQ(contents().title(), "Office");
    session->deleteCategory(*id);
    EXPECT_EQ(contents().title(), "Category");
}

TEST_F(ItemListContentsTest, ScrollsBackOnANewSelectionAndToTheFirstResultOnANewQuery) {
    int filterChanges = 0, queryScrolls = 0;
    QObject::connect(&contents(), &ItemListContents::filterChanged, [&] { ++filterChanges; });
    QObject::connect(&contents(), &ItemListContents::queryScrollRequested, [&] { ++queryScrolls; });

    state.setSelection(SidebarSelection::recent());
    state.setSelection(SidebarSelection::recent());  // no change
    state.setSelection(SidebarSelection::tag("Home"));
    EXPECT_EQ(filterChanges, 2);

    state.setQuery("s");
    state.setQuery("sh");
    state.setQuery("shx");  // nothing to scroll to
    state.setQuery("");
    EXPECT_EQ(queryScrolls, 3);
    EXPECT_EQ(filterChanges, 2);
}

TEST_F(ItemListContentsTest, AFavouriteToggleMovesTheItemWhereTheListSays) {
    Clipboard clipboard(rig.fakeClipboard, rig.time);
    ItemQuickActions actions(*session, clipboard, rig.settings);
    const auto toggle = [&](const std::string& title) {
        for (const ItemOverview& item : contents().items())
            if (item.title == title) {
                nextMillisecond();
                return actions.toggleFavorite(item);
            }
        FAIL() << title << " is not shown";
    };

    // Every save stamps the update time: the toggled item heads "Recent" and "All items".
    state.setSelection(SidebarSelection::recent());
    toggle("Mail");
    EXPECT_EQ(shown(), (Titles{"Mail", "Stripe", "Shop", "Bank"}));
    state.setSelection(SidebarSelection::all());
    EXPECT_EQ(shown(), (Titles{"Mail", "Stripe", "Shop", "Bank"}));

    // Under "Favorites" a removed favourite leaves the list; a search keeps the index's ranking, where a favourite
    // comes first among equal matches.
    state.setSelection(SidebarSelection::favorites());
    EXPECT_EQ(shown(), (Titles{"Mail", "Bank"}));
    toggle("Bank");
    EXPECT_EQ(shown(), (Titles{"Mail"}));
    state.setSelection(SidebarSelection::all());
    state.setQuery("s");
    EXPECT_EQ(shown(), (Titles{"Stripe", "Shop"}));
    toggle("Shop");
    EXPECT_EQ(shown(), (Titles{"Shop", "Stripe"}));
}

}  // namespace
}  // namespace drovane::test
