#pragma once
// The screens and services other parts of the program bring, made through these factories so that the shell
// depends on none of them. placeholders() gives each one a visible stand-in that says it is not in this build:
//
//   lockScreen     the lock and create screen; the main window makes a fresh one each time the session is not
//                  unlocked (at start, after every lock) and drops it once unlocked. The stand-in (BasicUnlockForm)
//                  creates and unlocks vaults for real.
//   workspace      the main window's content while unlocked (sidebar, item list, item page)
//   settings       the settings window's content
//   quickAccess    the quick-access panel, made once at launch
//   bridgeHandler  answers the browser extension's requests on the main thread; given the delegate's way of
//                  carrying out commands (showing the main window or the settings)
//   refreshBrowserFiles
//                  rewrites stale native-messaging manifests and refreshes the unpacked extension; never throws
//
// Widgets returned are unparented; the caller takes them.

#include <QWidget>
#include <functional>
#include <memory>

#include "App/AppEnvironment.h"
#include "App/QuickAccessService.h"
#include "Bridge/BridgeServer.h"
#include "Shell/AppMenu.h"

namespace drovane {

struct AppParts {
    std::function<QWidget*(const AppEnvironment&)> lockScreen;
    std::function<QWidget*(const AppEnvironment&)> workspace;
    std::function<QWidget*(const AppEnvironment&)> settings;
    std::function<std::unique_ptr<QuickAccessService>(const AppEnvironment&)> quickAccess;
    std::function<BridgeServer::Handler(const AppEnvironment&, std::function<void(AppMenu::Action)> perform)>
        bridgeHandler;
    std::function<void()> refreshBrowserFiles;

    static AppParts placeholders();
};

}  // namespace drovane
