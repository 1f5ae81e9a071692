#pragma once
// The menu column while it is collapsed (56 points wide): a rail of icon tiles for the vault views, the user's
// categories and the item kinds (CollapsedMenuItems), separated by rules, over the footer in its column form. The
// tiles scroll (without visible scroll bars) when they do not fit, a ScrollCue at the edge where more lie; the
// footer stays at the bottom. The rail is
// rebuilt when the session's categories change; the selection lives in the window's state and survives switching
// between the rail and the sidebar. Main thread only.

#include <QWidget>
#include <vector>

#include "Main/SidebarFooterModel.h"
#include "UI/Main/RailItem.h"

class QScrollArea;
class QVBoxLayout;

namespace drovane {

class MainWindowState;
class MenuLookStore;
class SidebarFooter;
class VaultSession;

class CollapsedMenu : public QWidget {
    Q_OBJECT
  public:
    static constexpr int columnWidth = 56;
    static constexpr int itemSpacing = 4;
    static constexpr int railPadding = 8;
    static constexpr int ruleInset = 12;
    static constexpr int ruleSpacing = 4;

    // The session, state, looks and footer services must outlive the menu. `editLook` opens the look editor of a
    // fixed entry (none: "Change icon and colour…" does nothing).
    CollapsedMenu(VaultSession& session, MainWindowState& state, MenuLookStore& looks,
                  SidebarFooterModel::Services footer, RailItem::LookEditor editLook = {}, QWidget* parent = nullptr);

    const std::vector<RailItem*>& items() const { return items_; }
    // The rules between the groups, top to bottom.
    const std::vector<QWidget*>& rules() const { return rules_; }
    QScrollArea* scrollArea() const { return scroll_; }
    SidebarFooter* footer() const { return footer_; }

  private:
    void rebuild();

    VaultSession& session_;
    MainWindowState& state_;
    MenuLookStore& looks_;
    RailItem::LookEditor editLook_;
    QScrollArea* scroll_;
    QWidget* rail_ = nullptr;
    SidebarFooter* footer_;
    std::vector<RailItem*> items_;
    std::vector<QWidget*> rules_;
};

}  // namespace drovane
