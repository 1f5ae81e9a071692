/*
 * Installs quick access on the controller from the environment's session, clipboard, settings and
 * scheduler plus the main-window callback, then gives the panel the quit command's keys;
 * visibility, show and hide all go through the controller.
 */
#include "App/QuickAccessPanelService.h"

#include <QKeySequence>
#include <QShortcut>

#include "QuickAccess/QuickAccessController.h"
#include "QuickAccess/QuickAccessWindow.h"
#include "Shell/AppMenu.h"
#include "UI/QuickAccess/QuickAccessPanel.h"

namespace drovane {

QuickAccessPanelService::QuickAccessPanelService(QuickAccessController& controller, const AppEnvironment& environment,
                                                 std::function<void()> openMainWindow, std::function<void()> quit)
    : controller_(controller),
      installation_(controller, {.session = environment.session,
                                 .clipboard = environment.clipboard,
                                 .settings = environment.settings,
                                 .scheduler = environment.scheduler,
                                 .openMainWindow = std::move(openMainWindow)}) {
    // Finds the quit command among the menu commands for the session's current state, so the panel
    // uses the same key sequence as the menus; the break stops after one shortcut.
    for (const AppMenu::Command& command : AppMenu::commands(environment.session.state())) {
        if (command.action != AppMenu::Action::quit) continue;
        auto* keys = new QShortcut(QKeySequence(command.shortcut, QKeySequence::PortableText), &installation_.panel());
        // The keys act only while the panel's window is active.
        keys->setContext(Qt::WindowShortcut);
        QObject::connect(keys, &QShortcut::activated, &installation_.panel(), std::move(quit));
        break;
    }
}

bool QuickAccessPanelService::isPanelVisible() const {
    // The controller may have no panel yet, and then the panel counts as hidden.
    return controller_.panel() && controller_.panel()->isPresented();
}

void QuickAccessPanelService::show() { controller_.show(); }

void QuickAccessPanelService::hide() { controller_.hide(); }

}  // namespace drovane
