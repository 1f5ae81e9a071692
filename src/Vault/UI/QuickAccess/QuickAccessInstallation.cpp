#include "UI/QuickAccess/QuickAccessInstallation.h"

#include <QCoreApplication>

#include "AutoType/AutoType.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "QuickAccess/QuickAccessController.h"
#include "QuickAccess/QuickAccessModel.h"
#include "QuickAccess/VaultQuickAccessActions.h"
#include "UI/QuickAccess/QuickAccessPanel.h"

namespace drovane {

QuickAccessController& QuickAccessController::shared() {
    static QuickAccessController controller(X11ApplicationWorkspace::shared(), QCoreApplication::applicationPid());
    return controller;
}

QuickAccessInstallation::QuickAccessInstallation(QuickAccessController& controller, Services services) {
    QuickAccessActions* actions = services.actions;
    if (!actions) {
        ApplicationWorkspace* workspace = &services.workspace;
        ownActions_ = std::make_unique<VaultQuickAccessActions>(VaultQuickAccessActions::Services{
            services.session, services.clipboard, services.settings, services.executor,
            [workspace](const std::string& text, const RunningApplication& application) {
                AutoType::type(text, application, *workspace);
            }});
        actions = ownActions_.get();
    }
    model_ = std::make_unique<QuickAccessModel>(
        QuickAccessModel::Services{services.session, *actions, controller, services.settings, services.scheduler});
    panel_ = std::make_unique<QuickAccessPanel>(*model_, controller);
    controller.install(*panel_);
}

QuickAccessInstallation::~QuickAccessInstallation() = default;

}  // namespace drovane
