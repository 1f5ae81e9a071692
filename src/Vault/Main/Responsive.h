#pragma once
// The width rules of the unlocked workspace: from the workspace's measured width, the menu preference and the
// stored list width, whether the menu column shows in full, how wide it is and how wide the item list may be and
// is. A plain value, built afresh from the window's state whenever the layout is redone; the stored list width is
// never rewritten by it, only clamped where it is used. All widths are in points.

#include "Main/MainWindowState.h"

namespace drovane {

struct Responsive {
    static constexpr double expandingWidth = 904;  // the narrowest width that shows the full menu
    static constexpr double expandedMenuWidth = 232;
    static constexpr double collapsedMenuWidth = 56;
    static constexpr double railWidth = 60;
    static constexpr double minimumDetailWidth = 340;
    static constexpr double fixedDeduction = 32;
    static constexpr double minimumListWidth = 240;
    static constexpr double maximumListWidth = 480;

    double width = MainWindowState::defaultWindowWidth;
    bool menuPreference = MainWindowState::defaultMenuExpanded;
    double preferredList = MainWindowState::defaultListWidth;

    static Responsive of(const MainWindowState& state);

    // Whether the window is wide enough for the full menu (what the title band's toggle may do).
    bool canExpand() const { return width >= expandingWidth; }
    // The preference, and a window wide enough for it.
    bool menuExpanded() const { return menuPreference && canExpand(); }
    double menuWidth() const { return menuExpanded() ? expandedMenuWidth : collapsedMenuWidth; }
    // What the window leaves for the list, within 240 ... 480 whatever the width (a width that is not a number
    // gives 480).
    double largestListWidth() const;
    // The stored width within 240 ... largestListWidth() (one that is not a number gives 240).
    double listWidth() const;
};

}  // namespace drovane
