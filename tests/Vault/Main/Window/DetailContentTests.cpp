#include <gtest/gtest.h>

#include "Main/DetailContent.h"
#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "Support/TempDir.h"

using namespace drovane;

namespace {

TEST(DetailContent, TheSelectedItemTheListShowsThenTheOverviewThenTheEmptyState) {
    test::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    AppSettings settings{defaults};
    const ItemOverview listed(UUID::random(), ItemType::login, "Mail", std::nullopt, {}, {}, {}, std::nullopt, false, 1,
                              1);
    ItemListModel items;
    items.setItems({listed});
    using Kind = DetailContent::Kind;
    struct Case {
        std::optional<SidebarSelection> selection;
        std::optional<UUID> selectedItem;
        Kind kind;
    } cases[] = {
        {SidebarSelection::all(), listed.id(), Kind::item},
        {std::nullopt, listed.id(), Kind::item},
        {SidebarSelection::home(), std::nullopt, Kind::overview},
        {std::nullopt, std::nullopt, Kind::overview},
        {SidebarSelection::all(), std::nullopt, Kind::empty},
        {SidebarSelection::all(), UUID::random(), Kind::empty},  // deleted, never saved, or not in the list
        {SidebarSelection::category(UUID::random()), std::nullopt, Kind::empty},
        {std::nullopt, UUID::random(), Kind::empty},  // an item opened on the Overview stands beside All items
    };
    for (const Case& c : cases) {
        MainWindowState state(settings);
        state.setSelection(c.selection);
        state.setSelectedItem(c.selectedItem);  // after the selection: choosing home clears it
        const DetailContent content = DetailContent::choose(state, items);
        EXPECT_EQ(content.kind, c.kind);
        EXPECT_EQ(content.item.has_value(), c.kind == Kind::item);
        if (content.item) {
            EXPECT_EQ(content.item->id(), listed.id());
        }
    }
}

// An item whose file cannot be read has a row but no overview: its page is the one that says so.
TEST(DetailContent, AnUnreadableRowHasThePageThatSaysSo) {
    test::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    AppSettings settings{defaults};
    const std::vector<ItemOverview> list = {
        ItemOverview(UUID::random(), ItemType::login, "Mail", std::nullopt, {}, {}, {}, std::nullopt, false, 1, 1)};
    const UUID damaged = UUID::random();
    ItemListModel items;
    items.setRows(list, {&list[0]}, {{damaged, {ItemFileProblem::Kind::missing}}});
    ASSERT_EQ(items.rowCount(), 2);
    EXPECT_TRUE(items.isUnreadable(0));
    EXPECT_EQ(items.itemAt(0), nullptr);
    EXPECT_EQ(items.data(items.index(0), Qt::DisplayRole).toString(), "Unreadable item");
    EXPECT_EQ(items.itemAt(1), &list[0]);
    MainWindowState state(settings);
    state.setSelection(SidebarSelection::all());
    state.setSelectedItem(damaged);
    const DetailContent content = DetailContent::choose(state, items);
    EXPECT_EQ(content.kind, DetailContent::Kind::unreadable);
    EXPECT_EQ(content.unreadable, (UnreadableItem{damaged, {ItemFileProblem::Kind::missing}}));
    EXPECT_FALSE(content.item);
}

}  // namespace
