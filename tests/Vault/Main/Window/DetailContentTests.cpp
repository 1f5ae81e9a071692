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

}  // namespace
