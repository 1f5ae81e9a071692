/*
 * Builds quick access in dependency order: the actions, then the model that uses them and the
 * controller, then the panel over the model, and finally registers the panel with the controller.
 * The installation owns all three; members are destroyed in reverse order of declaration, so the
 * panel goes first and the actions last.
 */
#include "UI/QuickAccess/QuickAccessInstallation.h"

#include <QCoreApplication>

#include "Platform/X11ApplicationWorkspace.h"
#include "QuickAccess/QuickAccessController.h"
#include "QuickAccess/QuickAccessModel.h"
#include "QuickAccess/VaultQuickAccessActions.h"
#include "UI/QuickAccess/QuickAccessPanel.h"

namespace drovane {

QuickAccessController& QuickAccessController::shared() {
    // Built on the first call as a function-local static and shared afterwards.
    static QuickAccessController controller(X11ApplicationWorkspace::shared(), QCoreApplication::applicationPid());
    return controller;
}

QuickAccessInstallation::QuickAccessInstallation(QuickAccessController& controller, Services services) {
    QuickAccessActions* actions = services.actions;
    // Without caller-supplied actions it builds its own from the same session, clipboard and
    // settings.
    if (!actions) {
        ownActions_ = std::make_unique<VaultQuickAccessActions>(
            VaultQuickAccessActions::Services{services.session, services.clipboard, services.settings});
        actions = ownActions_.get();
    }
    model_ = std::make_unique<QuickAccessModel>(
        QuickAccessModel::Services{services.session, *actions, controller, services.settings, services.scheduler,
                                   services.openMainWindow});
    panel_ = std::make_unique<QuickAccessPanel>(*model_, controller);
    // Registered last, once the panel is fully built.
    controller.install(*panel_);
}

QuickAccessInstallation::~QuickAccessInstallation() = default;

}  // namespace drovane
