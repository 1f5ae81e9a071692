#pragma once
// The strip across the top of the unlocked main window (40 points high): it drags the window where no control
// covers it, and carries the menu toggle, the New item menu and the lock button, with the search field centred over
// the whole band. Shortcuts, active anywhere in its window: Ctrl+F focuses the search field, Ctrl+Shift+L locks the
// vault (left to the window's own Lock command where it has one), Meta+Ctrl+S toggles the full menu while the window
// is wide enough for it. The New menu's kinds set the
// window's creatingType (the window opens the new-item editor); its "Category" entry raises the session's
// newCategoryRequested. Main thread only.

#include <QWidget>
#include <vector>

#include "UI/Popup/MenuItem.h"

class QShortcut;

namespace drovane {

class IconButton;
class MainWindowState;
class MenuButton;
class SearchField;
class VaultSession;
class WindowDragArea;

class TitleBand : public QWidget {
    Q_OBJECT
  public:
    static constexpr int height = 40;
    static constexpr int windowButtonsRoom = 72;

    // The references must outlive the band.
    TitleBand(VaultSession& session, MainWindowState& state, QWidget* parent = nullptr);

    SearchField* searchField() const { return search_; }
    IconButton* menuToggle() const { return menuToggle_; }
    MenuButton* newButton() const { return newButton_; }
    IconButton* lockButton() const { return lockButton_; }
    QShortcut* searchShortcut() const { return searchShortcut_; }
    QShortcut* lockShortcut() const { return lockShortcut_; }
    QShortcut* menuShortcut() const { return menuShortcut_; }

    // The New item menu as it opens now: one entry per item kind, then "Category".
    std::vector<MenuItem> newMenuItems();

    // The desktop's way of writing the band's shortcuts ("Ctrl+F", "Ctrl+Shift+L", "Meta+Ctrl+S").
    static QString searchShortcutLabel();
    static QString lockShortcutLabel();
    static QString menuShortcutLabel();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showMenuToggle();
    void toggleMenu();
    void placeSearch();

    VaultSession& session_;
    MainWindowState& state_;
    WindowDragArea* drag_;
    IconButton* menuToggle_;
    MenuButton* newButton_;
    IconButton* lockButton_;
    SearchField* search_;
    QShortcut* searchShortcut_;
    QShortcut* lockShortcut_;
    QShortcut* menuShortcut_;
};

}  // namespace drovane
