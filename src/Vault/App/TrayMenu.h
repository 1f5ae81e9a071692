#pragma once
// The tray item (the desktop's status-notifier area): an icon showing whether the vault is unlocked, and the menu
// of AppMenu::trayMenu, rebuilt each time it opens and whenever anything it shows changes. The icon is the
// application icon's blue tile with the lock glyph, or the open-lock glyph while unlocked: a plain glyph would be
// lost on a dark panel, since Linux trays do not tint symbol images as the macOS menu bar does. Where the desktop
// has no tray the item simply never appears; the program stays reachable by starting it again. Main thread only.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

#include "App/AppCommands.h"
#include "Shell/AppMenu.h"

namespace drovane {

class TrayMenu : public QObject {
    Q_OBJECT
  public:
    // `inputs` is asked afresh at every refresh.
    TrayMenu(std::function<AppMenu::Inputs()> inputs, AppCommands::Perform perform, QObject* parent = nullptr);

    // Shows the item in the tray.
    void show();
    // Rebuilds the menu and the icon from the inputs of this moment.
    void refresh();

    QMenu* menu() { return &menu_; }
    QSystemTrayIcon* icon() { return &icon_; }
    bool showsUnlocked() const { return showsUnlocked_; }

    // The tray icon for the locked or unlocked state, drawn at the usual tray sizes.
    static QIcon stateIcon(bool unlocked);

  private:
    std::function<AppMenu::Inputs()> inputs_;
    AppCommands::Perform perform_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    bool showsUnlocked_ = false;
    bool iconSet_ = false;
};

}  // namespace drovane
