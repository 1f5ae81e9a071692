#pragma once
// The shell's quick-access service over the real panel: installs quick access (QuickAccessInstallation) on the
// program's controller and routes show and hide through it, so that every showing remembers the application in
// front first. Made once per process: the controller takes only one panel. Main thread only.

#include <functional>

#include "App/AppEnvironment.h"
#include "App/QuickAccessService.h"
#include "UI/QuickAccess/QuickAccessInstallation.h"

namespace drovane {

class QuickAccessController;

class QuickAccessPanelService : public QuickAccessService {
  public:
    // `controller` must not have a panel yet; it and every object of `environment` must outlive the service.
    // `openMainWindow` brings up the main window, which the panel offers before the first vault.
    QuickAccessPanelService(QuickAccessController& controller, const AppEnvironment& environment,
                            std::function<void()> openMainWindow);

    bool isPanelVisible() const override;
    void show() override;
    void hide() override;

  private:
    QuickAccessController& controller_;
    QuickAccessInstallation installation_;
};

}  // namespace drovane
