#pragma once
// The rules of the title band: when the full menu can open, how the menu toggle looks and the New item menu's
// entries. Key chords are passed in as the desktop writes them ("Ctrl+Shift+L"), since naming keys is the
// interface's business. Pure functions; any thread.

#include <QString>
#include <optional>
#include <vector>

#include "Main/Responsive.h"
#include "Model/ItemType.h"

namespace drovane::TitleBandRules {

// The narrowest window (in points) that shows the full menu column: the window layout's rule.
inline constexpr double fullMenuMinimumWidth = Responsive::expandingWidth;
bool canExpand(double windowWidth);

// The menu toggle: an open sidebar glyph only while the full menu can open and is preferred; disabled (and then
// saying why) while the window is too narrow.
struct MenuToggle {
    bool showsOpenSidebar;  // layoutSidebarLeft, else layoutSidebarLeftOff
    QString help;           // the tool tip and accessible name
    bool enabled;
    bool operator==(const MenuToggle&) const = default;
};
MenuToggle menuToggle(bool canExpand, bool menuExpanded, const QString& shortcut);

// "Lock the vault (<shortcut>)".
QString lockHelp(const QString& shortcut);

// One entry of the New item menu: a kind to create, or (no kind) a new category.
struct NewEntry {
    std::optional<ItemType> type;
    QString title;
    bool operator==(const NewEntry&) const = default;
};
// One entry per user kind in declaration order, titled by its display name, then "Category".
std::vector<NewEntry> newEntries();

}  // namespace drovane::TitleBandRules
