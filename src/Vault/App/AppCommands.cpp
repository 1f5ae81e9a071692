/*
 * Makes one QAction per AppMenu command, in the order AppMenu::commands gives them, stores each
 * command's Action as the action's data and sends a trigger to Perform along with the window.
 * follow re-reads the commands on each session state change and copies their enabled flags by
 * position. lendQuit runs on every application focus change and adds Quit to a dialog that has
 * this window among its ancestors.
 */
#include "App/AppCommands.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include "Session/VaultSession.h"

namespace drovane {

AppCommands::AppCommands(QWidget* window, VaultSession& session, Perform perform)
    : QObject(window), window_(window), session_(session) {
    for (const AppMenu::Command& command : AppMenu::commands(session.state())) {
        auto* action = new QAction(command.text, window);
        action->setShortcut(QKeySequence(command.shortcut, QKeySequence::PortableText));
        // Every window holds its own copies of these shortcuts; the window context keeps them from
        // clashing across windows.
        action->setShortcutContext(Qt::WindowShortcut);
        // action() finds an action again by this integer.
        action->setData(int(command.action));
        connect(action, &QAction::triggered, window,
                [perform, window, which = command.action] { perform(which, window); });
        window->addAction(action);
        actions_.push_back(action);
    }
    connect(&session_, &VaultSession::stateChanged, this, &AppCommands::follow);
    follow();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AppCommands::lendQuit);
}

// Linear search: the first action whose stored integer matches, or null when none does.
QAction* AppCommands::action(AppMenu::Action which) const {
    for (QAction* action : actions_)
        if (action->data().toInt() == int(which)) return action;
    return nullptr;
}

void AppCommands::lendQuit(QWindow* focused) {
    if (!focused) return;
    QWidget* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == focused) dialog = widget;
    // Dialogs only: a menu or a popup panel would show the action as one of its own entries.
    if (!dialog || dialog == window_ || (dialog->windowType() != Qt::Dialog && dialog->windowType() != Qt::Sheet))
        return;
    bool over = false;
    // Walks up the parent chain; any ancestor whose window is window_ makes the dialog one over
    // this window.
    for (QWidget* below = dialog->parentWidget(); below && !over; below = below->parentWidget())
        over = below->window() == window_;
    QAction* quit = action(AppMenu::Action::quit);
    if (!over || !quit || dialog->actions().contains(quit)) return;
    // Two shortcuts for one key in a window would both stay silent.
    for (const QShortcut* own : dialog->findChildren<QShortcut*>())
        if (own->key() == quit->shortcut()) return;
    for (const QAction* own : dialog->actions())
        if (own->shortcut() == quit->shortcut()) return;
    dialog->addAction(quit);
}

void AppCommands::follow() {
    const std::vector<AppMenu::Command> commands = AppMenu::commands(session_.state());
    // Pairs commands and actions by index, so it depends on AppMenu::commands keeping its order;
    // any entries beyond the shorter list are left alone.
    for (size_t i = 0; i < commands.size() && i < actions_.size(); ++i) actions_[i]->setEnabled(commands[i].enabled);
}

}  // namespace drovane
