#include "App/AppCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include "Session/VaultSession.h"

namespace drovane {

AppCommands::AppCommands(QWidget* window, VaultSession& session, Perform perform) : QObject(window), session_(session) {
    for (const AppMenu::Command& command : AppMenu::commands(session.state())) {
        auto* action = new QAction(command.text, window);
        action->setShortcut(QKeySequence(command.shortcut, QKeySequence::PortableText));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(int(command.action));
        connect(action, &QAction::triggered, window,
                [perform, window, which = command.action] { perform(which, window); });
        window->addAction(action);
        actions_.push_back(action);
    }
    connect(&session_, &VaultSession::stateChanged, this, &AppCommands::follow);
    follow();
}

QAction* AppCommands::action(AppMenu::Action which) const {
    for (QAction* action : actions_)
        if (action->data().toInt() == int(which)) return action;
    return nullptr;
}

void AppCommands::follow() {
    const std::vector<AppMenu::Command> commands = AppMenu::commands(session_.state());
    for (size_t i = 0; i < commands.size() && i < actions_.size(); ++i) actions_[i]->setEnabled(commands[i].enabled);
}

}  // namespace drovane
