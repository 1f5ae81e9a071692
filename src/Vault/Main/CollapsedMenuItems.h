#pragma once
// What the collapsed menu's rail shows, top to bottom: the four vault views, then (only when there are categories)
// a rule and one item per category in the session's order, then a rule and one item per user item kind. The rail
// has no headers, counts, tags or draft row: those belong to the expanded sidebar. Pure.
//
//   Overview, All items, Favorites, Recent | — | categories… | — | Login, API Key, Database, Webhook, Secure Note,
//   SSH Key

#include <QString>
#include <optional>
#include <vector>

#include "Main/MenuEntry.h"
#include "Main/SidebarSelection.h"
#include "Session/CategoryInfo.h"

namespace drovane::CollapsedMenuItems {

struct Item {
    SidebarSelection target;         // what a click selects
    QString title;                   // the side tip and the accessible name
    std::optional<MenuEntry> entry;  // the fixed entries (their look comes from MenuLookStore); none for categories
    QString iconName;                // a category's own look; empty for the fixed entries
    QString colorName;
    bool operator==(const Item&) const = default;
};

// A rule between groups, or an item.
struct Slot {
    std::optional<Item> item;  // none: a rule
    bool isRule() const { return !item; }
    bool operator==(const Slot&) const = default;
};

std::vector<Slot> rail(const std::vector<CategoryInfo>& categories);

// Whether an item of `target` is selected: the selection equals it (no selection selects no item).
bool isSelected(const std::optional<SidebarSelection>& selection, const SidebarSelection& target);

}  // namespace drovane::CollapsedMenuItems
