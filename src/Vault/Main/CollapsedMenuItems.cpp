/*
 * Builds the collapsed rail as one flat list of slots, an empty slot standing for a rule, and
 * tells whether a rail item is the current selection.
 */
#include "Main/CollapsedMenuItems.h"

namespace drovane::CollapsedMenuItems {
namespace {

// A fixed entry takes its target and title from the MenuEntry itself and leaves icon and colour
// empty.
Slot entryItem(MenuEntry entry) { return {Item{entry.target(), entry.title(), entry, {}, {}}}; }

}  // namespace

std::vector<Slot> rail(const std::vector<CategoryInfo>& categories) {
    std::vector<Slot> result;
    for (MenuEntry entry : {MenuEntry::home, MenuEntry::all, MenuEntry::favorites, MenuEntry::recent})
        result.push_back(entryItem(entry));
    // Without categories no rule is added here, so the four views are followed by a single rule
    // before the kinds.
    if (!categories.empty()) {
        result.push_back(Slot{});
        for (const CategoryInfo& category : categories)
            result.push_back({Item{SidebarSelection::category(category.id), category.name, std::nullopt,
                                   category.iconName, category.colorName}});
    }
    result.push_back(Slot{});
    for (ItemType type : ItemType::userTypes())
        if (std::optional<MenuEntry> entry = MenuEntry::fromType(type)) result.push_back(entryItem(*entry));
    return result;
}

bool isSelected(const std::optional<SidebarSelection>& selection, const SidebarSelection& target) {
    return selection && *selection == target;
}

}  // namespace drovane::CollapsedMenuItems
