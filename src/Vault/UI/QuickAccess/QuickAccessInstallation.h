#pragma once
// Quick access as the program sets it up once at launch: the actions (over the session's store, the concealed
// clipboard and the session's typing), the panel's model and the panel, handed to the controller. The shell keeps the
// installation for the life of the program and points the hot key at the controller:
//
//     QuickAccessInstallation quickAccess(QuickAccessController::shared(), {session, clipboard, settings, ...});
//     HotKey::shared().onPress = [] { QuickAccessController::shared().toggle(); };
//
// Main thread only.

#include <functional>
#include <memory>

#include "QuickAccess/QuickAccessActions.h"

namespace drovane {

class AppSettings;
class Clipboard;
class QuickAccessController;
class QuickAccessModel;
class QuickAccessPanel;
class Scheduler;
class VaultSession;

class QuickAccessInstallation {
  public:
    struct Services {
        VaultSession& session;
        Clipboard& clipboard;
        AppSettings& settings;
        Scheduler& scheduler;
        // Another carrier of the actions; none: VaultQuickAccessActions.
        QuickAccessActions* actions = nullptr;
        // Brings up the main window, which quick access offers before the first vault; none: it only hides.
        std::function<void()> openMainWindow = {};
    };

    // Every reference must outlive the installation; the controller must not have a panel yet.
    QuickAccessInstallation(QuickAccessController& controller, Services services);
    ~QuickAccessInstallation();

    QuickAccessModel& model() const { return *model_; }
    QuickAccessPanel& panel() const { return *panel_; }

  private:
    std::unique_ptr<QuickAccessActions> ownActions_;
    std::unique_ptr<QuickAccessModel> model_;
    std::unique_ptr<QuickAccessPanel> panel_;
};

}  // namespace drovane
