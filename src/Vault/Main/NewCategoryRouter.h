#pragma once
// Makes every request for a new category (the title band's New > Category raises the session's
// newCategoryRequested) lead somewhere, whatever the window's width, and never leaves the flag raised:
// - the expanded sidebar is shown: it takes the request itself (SidebarCategoryFlow::takeRequest) and opens its
//   draft row; nothing to do here;
// - the window is wide enough for the sidebar but the menu is collapsed by the user's preference: the menu is
//   expanded ("menuExpanded" becomes true), and the sidebar takes the still-raised request as it comes into view;
// - the window is too narrow for the sidebar: the flag is lowered and `showCard` opens a card that names and styles
//   the new category in place of the draft row.
// The window frame makes one router for the unlocked workspace and keeps it while the title band exists. A request
// already raised when the router is made is routed at once. Main thread only.

#include <QObject>
#include <functional>

#include "Main/Responsive.h"

namespace drovane {

class MainWindowState;
class VaultSession;

class NewCategoryRouter : public QObject {
    Q_OBJECT
  public:
    // The narrowest window at which the expanded sidebar is shown (the window layout's rule).
    static constexpr double sidebarMinimumWidth = Responsive::expandingWidth;

    enum class Destination { sidebar, expandMenu, card };
    // Where a request goes at this window width and menu preference.
    static Destination destination(double windowWidth, bool menuPreference);

    NewCategoryRouter(VaultSession& session, MainWindowState& state, std::function<void()> showCard,
                      QObject* parent = nullptr);

  private:
    void route();

    VaultSession& session_;
    MainWindowState& state_;
    std::function<void()> showCard_;
};

}  // namespace drovane
