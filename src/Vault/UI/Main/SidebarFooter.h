#pragma once
// The strip at the bottom of the menu column: the application menu button (with the sync status dot), the update
// status button and the settings button, in a row (the sidebar) or a column (the collapsed rail). It shows no text
// of its own: the sync line is the menu button's hint (a side tip in the column, a tooltip in the row), and the
// menu button opens the application menu card with a snapshot of the texts (beside the button in the column, above
// it in the row). The settings button opens the settings window on the page it showed last. The texts and
// the actions are SidebarFooterModel's; the footer redraws whenever it reports a change.
//
//   row:    [menu]  <space>  [update] [settings]      column:  [menu]
//                                                              [update]
//                                                              [settings]
//
// 12 points in from the left and right, 8 from the top and bottom, 8 between the controls; a divider lies over the
// top edge, 8 points in from each side. Main thread only.

#include <QWidget>
#include <functional>

#include "App/AppEnvironment.h"
#include "Main/SidebarFooterModel.h"

class QBoxLayout;

namespace drovane {

class Divider;
class FooterMenuButton;
class IconButton;
class UpdateIconButton;

class SidebarFooter : public QWidget {
    Q_OBJECT
  public:
    static constexpr int horizontalInset = 12;
    static constexpr int verticalInset = 8;
    static constexpr int spacing = 8;
    static constexpr int dividerInset = 8;

    // The program's services: the environment's session, coordinator, update manager and settings, the shell's
    // commands through `perform`, the global hot key's label and relative times in the user's language.
    static SidebarFooterModel::Services services(const AppEnvironment& environment,
                                                 std::function<void(AppMenu::Action)> perform);

    // The menu button's status dot for `dot`, as it shows on the window colour now: 3:1 or more against it.
    static QColor dotColor(SidebarFooterTexts::SyncDot dot);

    // The services must outlive the footer.
    SidebarFooter(SidebarFooterModel::Services services, bool vertical, QWidget* parent = nullptr);

    bool isVertical() const { return vertical_; }
    SidebarFooterModel& model() const { return *model_; }
    FooterMenuButton* menuButton() const { return menuButton_; }
    UpdateIconButton* updateButton() const { return updateButton_; }
    IconButton* settingsButton() const { return settingsButton_; }

    // Opens the application menu card next to the menu button; nothing while the button is not on screen.
    void openMenu();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    bool vertical_;
    SidebarFooterModel* model_;
    FooterMenuButton* menuButton_;
    UpdateIconButton* updateButton_;
    IconButton* settingsButton_;
    Divider* divider_;
};

}  // namespace drovane
