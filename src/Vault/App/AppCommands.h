#pragma once
// The application's commands (AppMenu::commands) as actions of one window: each with its shortcut, active while
// that window is, enabled as the session's state allows and kept so. Every window of the program installs them, so
// a command works from whichever window is in front. Main thread only.

#include <QObject>
#include <functional>
#include <vector>

#include "Shell/AppMenu.h"

class QAction;
class QWidget;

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

    VaultSession& session_;
    std::vector<QAction*> actions_;
};

}  // namespace drovane
