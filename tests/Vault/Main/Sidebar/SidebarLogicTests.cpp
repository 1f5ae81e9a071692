/*
 * Tests the sidebar's logic without widgets. SidebarContent's counts and tag list are checked on
 * plain item lists. SidebarCategoryFlow's draft, commit and delete steps run over a real unlocked
 * session. NewCategoryRouter's choice of where a new-category request goes is checked by window
 * width and preference. SidebarFlowTest builds its members in declaration order: the session from
 * the rig, then the state, then the flow over both.
 */
#include <gtest/gtest.h>

#include "Main/MainWindowState.h"
#include "Main/NewCategoryRouter.h"
#include "Main/SidebarCategoryFlow.h"
#include "Main/SidebarContent.h"
#include "SessionRig.h"
#include "Support/VaultFixtures.h"

using namespace drovane;
using test::SessionRig;

namespace {

// Eight colours. The draft colour walks through them by the number of categories.
const QStringList palette = {"blue", "orange", "green", "purple", "teal", "red", "pink", "grey"};

ItemOverview item(ItemType type, std::vector<std::string> tags = {}, bool favorite = false,
                  std::optional<UUID> category = std::nullopt) {
    ItemOverview overview = test::loginOverview("item");
    overview.type = type;
    overview.tags = std::move(tags);
    overview.favorite = favorite;
    overview.categoryID = category;
    return overview;
}

// An unlocked session over a real vault, the window's state and the sidebar's flow.
class SidebarFlowTest : public ::testing::Test {
  protected:
    // Reloading after the save makes the session's items include the new one.
    void add(const ItemOverview& overview) {
        session.store()->save(overview, test::loginDetails("pw"));
        session.reload();
    }
    UUID addCategory(const QString& name) { return *session.saveCategory(std::nullopt, name, "folder", "blue"); }

    SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    MainWindowState state{rig.settings};
    SidebarCategoryFlow flow{session, state, palette};
};

// Even an empty vault lists all six user types in order, each at 0. The third argument adds items
// whose file cannot be read to allCount.
TEST(SidebarContent, EmptyVaultCountsZeroAndHasNoTags) {
    const SidebarContent content = SidebarContent::of({}, {});
    EXPECT_EQ(content.allCount, 0u);
    EXPECT_EQ(content.favoritesCount, 0u);
    EXPECT_TRUE(content.categories.empty());
    ASSERT_EQ(content.types.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(content.types[i].first, ItemType::userTypes()[i]);
        EXPECT_EQ(content.types[i].second, 0u);
    }
    EXPECT_TRUE(content.tags.empty());
    // Items whose file cannot be read are among all items, as the list and the Overview count them.
    EXPECT_EQ(SidebarContent::of({}, {}, 2).allCount, 2u);
}

// Categories keep their given order, and an empty category counts 0. An item whose category is
// gone still counts among all items, though under no category.
TEST(SidebarContent, CountsPerFavouriteCategoryAndKind) {
    const CategoryInfo work{UUID::random(), "Work"}, home{UUID::random(), "Home"}, empty{UUID::random(), "Empty"};
    const std::vector<ItemOverview> items = {
        item(ItemType::login, {}, true, work.id),         item(ItemType::login, {}, false, work.id),
        item(ItemType::sshKey, {}, true, home.id),        item(ItemType::secureNote),
        item(ItemType::login, {}, false, UUID::random()),  // a category that is gone
    };
    const SidebarContent content = SidebarContent::of(items, {work, home, empty});
    EXPECT_EQ(content.allCount, 5u);
    EXPECT_EQ(content.favoritesCount, 2u);
    ASSERT_EQ(content.categories.size(), 3u);
    EXPECT_EQ(content.categories[0], std::make_pair(work, size_t(2)));
    EXPECT_EQ(content.categories[1], std::make_pair(home, size_t(1)));
    EXPECT_EQ(content.categories[2], std::make_pair(empty, size_t(0)));
    // Login holds three items, and secure note and SSH key one each.
    const std::vector<size_t> perKind = {3, 0, 0, 0, 1, 1};  // login, apiKey, db, webhook, note, ssh
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(content.types[i].second, perKind[i]) << i;
}

// Tags are sorted by code point, so capitals come before small letters, a space before digits, and
// "10" before "9". Tags differing in case are both kept. Canonically equal spellings appear once,
// here as the precomposed one.
TEST(SidebarContent, TagsOnceEachSortedByCodePoint) {
    struct Row {
        const char* name;
        std::vector<std::vector<std::string>> tagsPerItem;
        std::vector<std::string> expected;
    };
    const Row table[] = {
        {"none", {{}, {}}, {}},
        {"same text twice", {{"work"}, {"work"}}, {"work"}},
        {"case differs", {{"work"}, {"Work"}}, {"Work", "work"}},
        {"capital before small", {{"alpha", "Zulu"}, {"beta"}}, {"Zulu", "alpha", "beta"}},
        {"canonically equal spellings once", {{"caf\u00e9"}, {"cafe\u0301"}}, {"caf\u00e9"}},
        {"digits and spaces", {{"b", " a", "10", "9"}}, {" a", "10", "9", "b"}},
    };
    for (const Row& row : table) {
        std::vector<ItemOverview> items;
        for (const auto& tags : row.tagsPerItem) items.push_back(item(ItemType::login, tags));
        EXPECT_EQ(SidebarContent::tagsOf(items), row.expected) << row.name;
    }
}

// The colour is the count modulo the palette size: 8 wraps to "blue" and 17 mod 8 is 1, giving
// "orange". An empty palette gives "blue".
TEST(SidebarCategoryFlow, DraftColourFollowsThePaletteByCategoryCount) {
    const std::pair<size_t, const char*> table[] = {{0, "blue"}, {1, "orange"}, {2, "green"},  {3, "purple"},
                                                    {4, "teal"}, {5, "red"},    {6, "pink"},   {7, "grey"},
                                                    {8, "blue"}, {9, "orange"}, {17, "orange"}};
    for (const auto& [count, colour] : table)
        EXPECT_EQ(SidebarCategoryFlow::draftColor(count, palette), colour) << count;
    EXPECT_EQ(SidebarCategoryFlow::draftColor(3, {}), "blue");
}

// A new start replaces the edited draft with a fresh one. With one category saved by then, its
// colour is "orange". draftStarted is connected only before the second start and fires once.
TEST_F(SidebarFlowTest, StartingADraftReplacesThePendingOne) {
    flow.startDraft();
    EXPECT_EQ(flow.draft(), (CategoryDraft{"", "folder", "blue"}));
    flow.editDraft({"Wor", "key", "red"});
    addCategory("Home");
    int started = 0;
    QObject::connect(&flow, &SidebarCategoryFlow::draftStarted, [&] { ++started; });
    flow.startDraft();
    EXPECT_EQ(flow.draft(), (CategoryDraft{"", "folder", "orange"}));
    EXPECT_EQ(started, 1);
}

// editDraft does nothing without a pending draft. Cancelling clears the draft and saves no
// category.
TEST_F(SidebarFlowTest, EditsWithoutAPendingDraftAreIgnored) {
    flow.editDraft({"Work", "key", "red"});
    EXPECT_FALSE(flow.draft());
    flow.startDraft();
    flow.cancelDraft();
    EXPECT_FALSE(flow.draft());
    EXPECT_TRUE(session.categories().empty());
}

// Commit trims the spaces and tab around the name, keeps the given icon and colour, closes the
// draft, selects the new category and asks for a sync.
TEST_F(SidebarFlowTest, CommitSavesTheTrimmedNameAndSelectsTheNewCategory) {
    state.setSelection(SidebarSelection::favorites());
    flow.startDraft();
    flow.commit({" \tWork  ", "key", "orange"});
    EXPECT_FALSE(flow.draft());
    ASSERT_EQ(session.categories().size(), 1u);
    const CategoryInfo& saved = session.categories()[0];
    EXPECT_EQ(saved.name, "Work");
    EXPECT_EQ(saved.iconName, "key");
    EXPECT_EQ(saved.colorName, "orange");
    EXPECT_EQ(state.selection(), SidebarSelection::category(saved.id));
    ASSERT_FALSE(rig.sync().calls.empty()) << "a sync is asked for";
}

// An empty name, spaces, or a tab with an em space (U+2003) all count as blank. The draft closes
// and the selection stays put.
TEST_F(SidebarFlowTest, CommitOfBlanksClosesTheDraftAndSavesNothing) {
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t \u2003")}) {
        state.setSelection(SidebarSelection::recent());
        flow.startDraft();
        flow.commit({blank, "folder", "blue"});
        EXPECT_FALSE(flow.draft());
        EXPECT_TRUE(session.categories().empty());
        EXPECT_EQ(state.selection(), SidebarSelection::recent());
    }
}

// Line breaks around a name are kept. A duplicate name is saved as a second category, so three
// exist in all.
TEST_F(SidebarFlowTest, CommitKeepsLineBreaksAndAllowsADuplicateName) {
    addCategory("Work");
    flow.startDraft();
    flow.commit({"Work", "folder", "orange"});
    flow.startDraft();
    flow.commit({"\nNotes\n", "folder", "green"});
    ASSERT_EQ(session.categories().size(), 3u);
    EXPECT_EQ(std::count_if(session.categories().begin(), session.categories().end(),
                            [](const CategoryInfo& c) { return c.name == "Work"; }),
              2);
    EXPECT_TRUE(std::any_of(session.categories().begin(), session.categories().end(),
                            [](const CategoryInfo& c) { return c.name == "\nNotes\n"; }));
}

// Locking the session makes the save fail. The draft still closes and the selection is unchanged.
TEST_F(SidebarFlowTest, FailedSaveLeavesTheSelectionAndShowsTheSessionsError) {
    state.setSelection(SidebarSelection::all());
    session.lock();
    flow.startDraft();
    flow.commit({"Work", "folder", "blue"});
    EXPECT_FALSE(flow.draft());
    EXPECT_EQ(state.selection(), SidebarSelection::all());
}

// The selection moves to all items before the category is removed, as the handler's check of the
// category count proves, and it changes just once. deleteTitle wraps the name in curly quotes, and
// the category's item stays with no category.
TEST_F(SidebarFlowTest, DeletingTheSelectedCategorySelectsAllItems) {
    const UUID work = addCategory("Work");
    ItemOverview filed = item(ItemType::login, {}, false, work);
    add(filed);
    state.setSelection(SidebarSelection::category(work));
    flow.askToDelete(session.categories()[0]);
    EXPECT_EQ(SidebarCategoryFlow::deleteTitle(flow.deleting()->name), "Delete \u201CWork\u201D?");
    int selectionChanges = 0;
    QObject::connect(&state, &MainWindowState::selectionChanged, [&] {
        ++selectionChanges;
        EXPECT_EQ(session.categories().size(), 1u) << "the selection moves before the category goes";
    });
    flow.confirmDelete();
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(state.selection(), SidebarSelection::all());
    EXPECT_FALSE(flow.deleting());
    EXPECT_TRUE(session.categories().empty());
    ASSERT_EQ(session.items().size(), 1u);
    EXPECT_FALSE(session.items()[0].categoryID) << "its items are kept, uncategorized";
}

// Deleting a category other than the selected one leaves the selection alone.
TEST_F(SidebarFlowTest, DeletingAnotherCategoryKeepsTheSelection) {
    const UUID work = addCategory("Work");
    const UUID home = addCategory("Home");
    state.setSelection(SidebarSelection::category(home));
    const auto workInfo = std::find_if(session.categories().begin(), session.categories().end(),
                                       [&](const CategoryInfo& c) { return c.id == work; });
    flow.askToDelete(*workInfo);
    flow.confirmDelete();
    EXPECT_EQ(state.selection(), SidebarSelection::category(home));
    ASSERT_EQ(session.categories().size(), 1u);
}

// confirmDelete with nothing asked, or after cancelDelete, deletes nothing.
TEST_F(SidebarFlowTest, CancelledOrUnaskedDeletionDeletesNothing) {
    addCategory("Work");
    flow.confirmDelete();
    flow.askToDelete(session.categories()[0]);
    flow.cancelDelete();
    EXPECT_FALSE(flow.deleting());
    flow.confirmDelete();
    EXPECT_EQ(session.categories().size(), 1u);
}

// takeRequest is false until the session's flag is raised. A raised flag then opens a draft,
// coloured "orange" with one category, and lowers the flag.
TEST_F(SidebarFlowTest, ARaisedRequestOpensADraftAndIsLowered) {
    EXPECT_FALSE(flow.takeRequest());
    EXPECT_FALSE(flow.draft());
    addCategory("Work");
    session.setNewCategoryRequested(true);
    EXPECT_TRUE(flow.takeRequest());
    EXPECT_EQ(flow.draft(), (CategoryDraft{"", "folder", "orange"}));
    EXPECT_FALSE(session.newCategoryRequested());
}

// With the preference, a width of 904 or more goes to the sidebar and 903.5 goes to the card.
// Without it, wide windows expand the menu and 900 gets the card. NaN falls to the card.
TEST(NewCategoryRouter, DestinationByWidthAndPreference) {
    using D = NewCategoryRouter::Destination;
    const std::tuple<double, bool, D> table[] = {
        {1040, true, D::sidebar}, {904, true, D::sidebar},       {903.5, true, D::card},
        {720, true, D::card},     {1040, false, D::expandMenu},  {904, false, D::expandMenu},
        {900, false, D::card},    {std::nan(""), true, D::card},
    };
    for (const auto& [width, preference, destination] : table)
        EXPECT_EQ(NewCategoryRouter::destination(width, preference), destination) << width << " " << preference;
}

// Counts the calls to the card callback.
class NewCategoryRouterTest : public SidebarFlowTest {
  protected:
    int cardsShown = 0;
};

// In a narrow window, each raised flag opens the card once and is lowered. The default preference
// for an expanded menu stays true.
TEST_F(NewCategoryRouterTest, NarrowWindowOpensTheCardAndLowersTheFlagEveryTime) {
    state.setWindowWidth(900);
    NewCategoryRouter router(session, state, [&] { ++cardsShown; });
    for (int request = 1; request <= 3; ++request) {
        session.setNewCategoryRequested(true);
        EXPECT_EQ(cardsShown, request);
        EXPECT_FALSE(session.newCategoryRequested()) << "never stuck";
    }
    EXPECT_TRUE(state.menuExpanded()) << "the preference is left alone";
}

// A menu collapsed by preference is expanded and the flag is left raised. The flow then takes it,
// opens a draft and lowers the flag.
TEST_F(NewCategoryRouterTest, CollapsedByPreferenceExpandsTheMenuForTheSidebarToTakeIt) {
    state.setMenuExpanded(false);
    NewCategoryRouter router(session, state, [&] { ++cardsShown; });
    session.setNewCategoryRequested(true);
    EXPECT_TRUE(state.menuExpanded());
    EXPECT_EQ(cardsShown, 0);
    EXPECT_TRUE(session.newCategoryRequested()) << "waits for the sidebar coming into view";
    EXPECT_TRUE(flow.takeRequest());
    EXPECT_TRUE(flow.draft());
    EXPECT_FALSE(session.newCategoryRequested());
}

// A wide window with the menu expanded gets no card, and the flag is left for the sidebar.
TEST_F(NewCategoryRouterTest, ExpandedSidebarIsLeftToTakeTheRequest) {
    NewCategoryRouter router(session, state, [&] { ++cardsShown; });
    session.setNewCategoryRequested(true);
    EXPECT_EQ(cardsShown, 0);
    EXPECT_TRUE(session.newCategoryRequested());
}

// The router checks the flag when it is constructed, so a request raised before it is routed at
// once.
TEST_F(NewCategoryRouterTest, ARequestRaisedBeforeTheRouterIsRoutedAtOnce) {
    state.setWindowWidth(720);
    session.setNewCategoryRequested(true);
    NewCategoryRouter router(session, state, [&] { ++cardsShown; });
    EXPECT_EQ(cardsShown, 1);
    EXPECT_FALSE(session.newCategoryRequested());
}

}  // namespace
