#include "App/QuickAccessPanelService.h"

#include "QuickAccess/QuickAccessController.h"
#include "QuickAccess/QuickAccessWindow.h"

namespace drovane {

QuickAccessPanelService::QuickAccessPanelService(QuickAccessController& controller, const AppEnvironment& environment)
    : controller_(controller),
      installation_(controller,
                    {environment.session, environment.clipboard, environment.settings, environment.scheduler}) {}

bool QuickAccessPanelService::isPanelVisible() const {
    return controller_.panel() && controller_.panel()->isPresented();
}

void QuickAccessPanelService::show() { controller_.show(); }

void QuickAccessPanelService::hide() { controller_.hide(); }

}  // namespace drovane
