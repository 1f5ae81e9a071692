#pragma once
// The application's commands (AppMenu::commands) as actions of one window: each with its shortcut, active while
// that window is, enabled as the session's state allows and kept so. Every window of the program installs them, so
// a command works from whichever window is in front. A dialog over the window (an editor sheet, an alert, a file
// dialog, however many stand between) is a window of its own: when it takes the focus it is lent the Quit command,
// so that Ctrl+Q quits from there as the tray menu's Quit does (the others act on the window, or wait for the
// dialog); a dialog with a Ctrl+Q of its own keeps it. Main thread only.

#include <QObject>
#include <functional>
#include <vector>

#include "Shell/AppMenu.h"

class QAction;
class QWidget;
class QWindow;

namespace drovane {

class VaultSession;

class AppCommands : public QObject {
    Q_OBJECT
  public:
    // Carries out an action on behalf of the window it was triggered in.
    using Perform = std::function<void(AppMenu::Action action, QWidget* window)>;

    // The actions become children of `window`.
    AppCommands(QWidget* window, VaultSession& session, Perform perform);

    const std::vector<QAction*>& actions() const { return actions_; }
    QAction* action(AppMenu::Action action) const;

  private:
    void follow();
    // Lends the Quit command to the dialog shown in `focused` when it stands over this window.
    void lendQuit(QWindow* focused);

    QWidget* window_;
    VaultSession& session_;
    std::vector<QAction*> actions_;
};

}  // namespace drovane
