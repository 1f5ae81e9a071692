// Which items the list shows for a selection and a search text, its title and its empty state.

#include <gtest/gtest.h>

#include "Main/ItemListModel.h"
#include "Main/ItemListRules.h"
#include "Main/StaleItems.h"

namespace drovane {
namespace {

const UUID work = UUID::random();
const UUID home = UUID::random();

ItemOverview item(const std::string& title, ItemType type, Timestamp updatedAt, std::vector<std::string> tags = {},
                  std::optional<UUID> category = std::nullopt, bool favorite = false,
                  std::optional<std::string> username = std::nullopt, std::vector<std::string> urls = {}) {
    return ItemOverview(UUID::random(), type, title, std::move(username), std::move(urls), {}, std::move(tags),
                        category, favorite, 1, updatedAt);
}

// As the session lists them: newest update first.
const std::vector<ItemOverview>& vault() {
    static const std::vector<ItemOverview> items{
        item("GitHub", ItemType::login, 1000, {"Work"}, work, true, "octo", {"github.com"}),
        item("Gmail", ItemType::login, 900, {"work"}, std::nullopt, false, "me@gmail.com"),
        item("Stripe", ItemType::apiKey, 800, {"Work"}, work),
        item("Postgres", ItemType::dbCredential, 700, {}, home),
        item("Deploy hook", ItemType::webhook, 600),
        item("Notes", ItemType::secureNote, 500, {}, std::nullopt, true),
        item("Server", ItemType::sshKey, 400),
    };
    return items;
}

std::vector<std::string> titles(const std::vector<ItemOverview>& items) {
    std::vector<std::string> titles;
    for (const ItemOverview& item : items) titles.push_back(item.title);
    return titles;
}

std::vector<std::string> titles(const std::vector<const ItemOverview*>& rows) {
    std::vector<std::string> result;
    for (const ItemOverview* row : rows) result.push_back(row->title);
    return result;
}

using Titles = std::vector<std::string>;

TEST(ItemListRules, VisibleItemsFollowTheSelectionAndTheQuery) {
    const SearchIndex index(vault());
    const Titles everything{"GitHub", "Gmail", "Stripe", "Postgres", "Deploy hook", "Notes", "Server"};
    struct Case {
        SidebarSelection filter;
        std::string query;
        Titles expected;
    } cases[] = {
        {SidebarSelection::home(), "", everything},
        {SidebarSelection::all(), "", everything},
        {SidebarSelection::favorites(), "", {"GitHub", "Notes"}},
        {SidebarSelection::recent(), "", everything},
        {SidebarSelection::type(ItemType::login), "", {"GitHub", "Gmail"}},
        {SidebarSelection::type(ItemType::sshKey), "", {"Server"}},
        // Tags match exactly, case and all.
        {SidebarSelection::tag("Work"), "", {"GitHub", "Stripe"}},
        {SidebarSelection::tag("work"), "", {"Gmail"}},
        {SidebarSelection::tag("Wor"), "", {}},
        {SidebarSelection::category(work), "", {"GitHub", "Stripe"}},
        {SidebarSelection::category(UUID::random()), "", {}},
        // A query keeps the index's ranking: two titles begin with "s" (the newer first), a favourite's bonus
        // puts Notes before Postgres.
        {SidebarSelection::all(), "s", {"Stripe", "Server", "Notes", "Postgres"}},
        {SidebarSelection::favorites(), "s", {"Notes"}},
        {SidebarSelection::tag("Work"), "s", {"Stripe"}},
        // "Recent" re-sorts the results by update time.
        {SidebarSelection::recent(), "s", {"Stripe", "Postgres", "Notes", "Server"}},
        // Blanks are a query: the index lists everything by its base score, favourites first.
        {SidebarSelection::all(), "  ", {"GitHub", "Notes", "Gmail", "Stripe", "Postgres", "Deploy hook", "Server"}},
        {SidebarSelection::all(), "zzz", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titles(ItemListRules::visibleItems(vault(), index, c.filter, c.query)), c.expected)
            << "query \"" << c.query << "\", selection kind " << int(c.filter.kind());
        if (c.query.empty()) EXPECT_EQ(titles(ItemListRules::visibleRows(vault(), c.filter)), c.expected);
    }
}

TEST(ItemListRules, RecentKeepsTheTwentyNewestInAStableOrder) {
    std::vector<ItemOverview> items;
    // Listed oldest first, with pairs of equal times: the sort must not rely on the given order being newest first.
    for (int number = 0; number < 25; ++number)
        items.push_back(item("Item " + std::to_string(number), ItemType::login, number / 2));
    const SearchIndex index(items);
    const Titles recent = titles(ItemListRules::visibleItems(items, index, SidebarSelection::recent(), ""));
    ASSERT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent.front(), "Item 24");
    // Items 22 and 23 share a time and keep their given order.
    EXPECT_EQ(Titles(recent.begin() + 1, recent.begin() + 3), (Titles{"Item 22", "Item 23"}));
    EXPECT_EQ(recent.back(), "Item 4");
    EXPECT_EQ(titles(ItemListRules::visibleRows(items, SidebarSelection::recent())), recent);

    items.erase(items.begin() + 20, items.end());
    EXPECT_EQ(ItemListRules::visibleItems(items, SearchIndex(items), SidebarSelection::recent(), "").size(), 20u);
}

TEST(ItemListRules, RotateSoonShowsExactlyTheStaleItemsTheOverviewCounts) {
    const Timestamp now = 1'800'000'000;
    const Timestamp day = 86'400;
    std::vector<ItemOverview> items;
    // Newest first, as the session lists them: 25 stale items (more than Recent would show), 5 fresh ones, and one
    // updated exactly 180 days ago, which is not stale yet.
    for (int number = 0; number < 5; ++number)
        items.push_back(item("Fresh " + std::to_string(number), ItemType::login, now - number * day));
    items.push_back(item("Boundary", ItemType::login, now - StaleItems::age));
    for (int number = 0; number < 25; ++number)
        items.push_back(
            item("Old " + std::to_string(number), ItemType::login, now - StaleItems::age - (number + 1) * day));
    const SearchIndex index(items);

    const Titles stale = titles(ItemListRules::visibleItems(items, index, SidebarSelection::stale(), "", now));
    ASSERT_EQ(stale.size(), StaleItems::of(items, now).size());
    ASSERT_EQ(stale.size(), 25u);
    EXPECT_EQ(stale.front(), "Old 24");  // oldest first
    EXPECT_EQ(stale.back(), "Old 0");
    EXPECT_EQ(titles(ItemListRules::visibleRows(items, SidebarSelection::stale(), now)), stale);
    EXPECT_EQ(ItemListRules::title(SidebarSelection::stale(), "", {}), "Rotate soon");

    const Titles searched = titles(ItemListRules::visibleItems(items, index, SidebarSelection::stale(), "old 1", now));
    EXPECT_FALSE(searched.empty());
    for (const std::string& title : searched) EXPECT_EQ(title.rfind("Old ", 0), 0u) << title;
}

TEST(ItemListRules, ASearchShowsAtMostFiveHundredResults) {
    std::vector<ItemOverview> items;
    for (int number = 0; number < 600; ++number)
        items.push_back(item("Mail " + std::to_string(number), ItemType::login, number));
    EXPECT_EQ(ItemListRules::visibleItems(items, SearchIndex(items), SidebarSelection::all(), "mail").size(), 500u);
    EXPECT_EQ(ItemListRules::visibleItems(items, SearchIndex(items), SidebarSelection::all(), "").size(), 600u);
}

TEST(ItemListRules, Titles) {
    const std::vector<CategoryInfo> categories{{work, "Work"}, {home, "Home"}};
    struct Case {
        SidebarSelection filter;
        std::string query;
        QString expected;
    } cases[] = {
        {SidebarSelection::home(), "", "All items"},
        {SidebarSelection::all(), "", "All items"},
        {SidebarSelection::favorites(), "", "Favorites"},
        {SidebarSelection::recent(), "", "Recent"},
        {SidebarSelection::type(ItemType::login), "", "Login"},
        {SidebarSelection::type(ItemType::apiKey), "", "API Key"},
        {SidebarSelection::type(ItemType::dbCredential), "", "Database"},
        {SidebarSelection::type(ItemType::webhook), "", "Webhook"},
        {SidebarSelection::type(ItemType::secureNote), "", "Secure Note"},
        {SidebarSelection::type(ItemType::sshKey), "", "SSH Key"},
        {SidebarSelection::tag("Work"), "", "#Work"},
        {SidebarSelection::category(home), "", "Home"},
        {SidebarSelection::category(UUID::random()), "", "Category"},
        // A search says where it looked.
        {SidebarSelection::home(), "git", "Results"},
        {SidebarSelection::all(), "git", "Results"},
        {SidebarSelection::favorites(), "git", "Results in Favorites"},
        {SidebarSelection::category(home), " ", "Results in Home"},
        {SidebarSelection::tag("work"), "git", "Results in work"},
        {SidebarSelection::type(ItemType::sshKey), "git", "Results in SSH Key"},
        {SidebarSelection::recent(), "git", "Results in Recent"},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemListRules::title(c.filter, c.query, categories), c.expected);
}

// An empty list says what is empty: the vault, or only the selection of a vault that has items.
TEST(ItemListRules, EmptyStates) {
    using Kind = ItemListRules::EmptyKind;
    EXPECT_EQ(ItemListRules::emptyKind(""), Kind::noItems);
    EXPECT_EQ(ItemListRules::emptyKind(" "), Kind::noMatches);
    const std::vector<CategoryInfo> categories{{home, "Home"}};
    struct Case {
        Kind kind;
        SidebarSelection filter;
        bool vaultHasItems;
        QString expected;
    } cases[] = {
        {Kind::noItems, SidebarSelection::home(), false, "No items yet"},
        {Kind::noItems, SidebarSelection::all(), false, "No items yet"},
        {Kind::noItems, SidebarSelection::favorites(), false, "No items yet"},
        {Kind::noItems, SidebarSelection::favorites(), true, "No favorites yet"},
        {Kind::noItems, SidebarSelection::recent(), true, "No recent items"},
        {Kind::noItems, SidebarSelection::stale(), true, "Nothing to rotate soon"},
        {Kind::noItems, SidebarSelection::type(ItemType::sshKey), true, "No SSH Key items yet"},
        {Kind::noItems, SidebarSelection::tag("work"), true, "No items tagged #work"},
        {Kind::noItems, SidebarSelection::category(home), true, "No items in Home yet"},
        {Kind::noMatches, SidebarSelection::favorites(), true, "No matches"},
        {Kind::noMatches, SidebarSelection::all(), false, "No matches"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ItemListRules::emptyTitle(c.kind, c.filter, c.vaultHasItems, categories), c.expected)
            << c.expected.toStdString();
    }
}

// Rows set from pointers: the same rows refresh in place (the view keeps its selection), other rows reset.
TEST(ItemListModel, RowsFromPointersRefreshInPlaceOrReset) {
    std::vector<ItemOverview> items = vault();
    ItemListModel model;
    int resets = 0, refreshes = 0;
    QObject::connect(&model, &ItemListModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &ItemListModel::dataChanged, [&] { ++refreshes; });

    model.setRows(items, ItemListRules::visibleRows(items, SidebarSelection::all()));
    EXPECT_EQ(titles(model.items()), titles(items));
    EXPECT_EQ(resets, 1);

    items[2].title = "Renamed";
    model.setRows(items, ItemListRules::visibleRows(items, SidebarSelection::all()));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(model.itemAt(2)->title, "Renamed");

    for (const auto& [filter, expected] :
         {std::pair{SidebarSelection::favorites(), size_t(2)}, {SidebarSelection::all(), items.size()}}) {
        const auto rows = ItemListRules::visibleRows(items, filter);
        ASSERT_EQ(rows.size(), expected);
        model.setRows(items, rows);
        EXPECT_EQ(titles(model.items()), titles(rows));
    }
    EXPECT_EQ(resets, 3);
}

// The list the rows lie in changes before the model is told: a row shows its own item or nothing, never another
// item, and nothing outside the list is read; the next setRows shows the list as it is.
TEST(ItemListModel, RowsOfAChangedListShowTheirOwnItemOrNothing) {
    std::vector<ItemOverview> items = vault();
    const size_t count = items.size();
    ItemListModel model;
    model.setRows(items, ItemListRules::visibleRows(items, SidebarSelection::all()));
    const UUID first = items.front().id(), last = items.back().id();

    items.erase(items.begin());  // every later item moves up a place
    EXPECT_EQ(model.rowCount(), int(count));
    for (int row = 0; row < model.rowCount(); ++row) {
        const ItemOverview* shown = model.itemAt(row);
        EXPECT_TRUE(shown == nullptr || shown->id() == model.id(row)) << row;
        EXPECT_FALSE(model.index(row).data(ItemListModel::itemRole).value<const ItemOverview*>() != shown) << row;
    }
    EXPECT_EQ(model.itemAt(int(count) - 1), nullptr);  // its place is past the list's end now
    EXPECT_EQ(model.row(first), 0);

    items.shrink_to_fit();  // the items move elsewhere in memory
    model.setRows(items, ItemListRules::visibleRows(items, SidebarSelection::all()));
    EXPECT_EQ(titles(model.items()), titles(items));
    EXPECT_EQ(model.row(first), std::nullopt);
    EXPECT_EQ(model.itemAt(*model.row(last))->id(), last);
}

}  // namespace
}  // namespace drovane
