#include "App/QuickAccessPanelService.h"

#include "QuickAccess/QuickAccessController.h"
#include "QuickAccess/QuickAccessWindow.h"

namespace drovane {

QuickAccessPanelService::QuickAccessPanelService(QuickAccessController& controller, const AppEnvironment& environment,
                                                 std::function<void()> openMainWindow)
    : controller_(controller),
      installation_(controller, {.session = environment.session,
                                 .clipboard = environment.clipboard,
                                 .settings = environment.settings,
                                 .scheduler = environment.scheduler,
                                 .openMainWindow = std::move(openMainWindow)}) {}

bool QuickAccessPanelService::isPanelVisible() const {
    return controller_.panel() && controller_.panel()->isPresented();
}

void QuickAccessPanelService::show() { controller_.show(); }

void QuickAccessPanelService::hide() { controller_.hide(); }

}  // namespace drovane
