#pragma once
// The shell's quick-access service over the real panel: installs quick access (QuickAccessInstallation) on the
// program's controller and routes show and hide through it, so that every showing remembers the application in
// front first. The quit command's keys (Ctrl+Q) quit from the panel as from every window of the program: the panel
// is neither a window with the commands nor a dialog over one. Made once per process: the controller takes only one
// panel. Main thread only.

#include <functional>

#include "App/AppEnvironment.h"
#include "App/QuickAccessService.h"
#include "UI/QuickAccess/QuickAccessInstallation.h"

namespace drovane {

class QuickAccessController;

class QuickAccessPanelService : public QuickAccessService {
  public:
    // `controller` must not have a panel yet; it and every object of `environment` must outlive the service.
    // `openMainWindow` brings up the main window, which the panel offers before the first vault; `quit` is the
    // program's quit, as the tray menu's Quit does it.
    QuickAccessPanelService(QuickAccessController& controller, const AppEnvironment& environment,
                            std::function<void()> openMainWindow, std::function<void()> quit);

    bool isPanelVisible() const override;
    void show() override;
    void hide() override;

  private:
    QuickAccessController& controller_;
    QuickAccessInstallation installation_;
};

}  // namespace drovane
