#pragma once
// The screens and services other parts of the program bring, made through these factories so that the shell
// depends on none of them; program() gives the program's own, and a test may replace one:
//
//   lockScreen     the lock and create screen; the main window makes a fresh one each time the session is not
//                  unlocked (at start, after every lock) and drops it once unlocked
//   workspace      the main window's content while unlocked (sidebar, item list, item page), made afresh at each
//                  unlock over the window's state, which outlives it (the selection and search survive a lock);
//                  given the window's way of carrying out the application's commands (settings, quit, ...)
//   settings       the settings window's content (a SettingsView), given the window's way of carrying out the
//                  application's commands (the Vault page's "Play" brings up the main window)
//   welcome        plays the welcome splash over the main window; called once, when the window first appears, with
//                  the window and the widget that holds its content (the splash's presenter is parented to the
//                  window)
//   quickAccess    the quick-access panel, made once at launch (the real one only once per process); given the
//                  delegate's way of carrying out commands (before the first vault it brings up the main window)
//   bridgeHandler  answers the browser extension's requests on the main thread; given the delegate's way of
//                  carrying out commands (showing the main window or the settings)
//   refreshBrowserFiles
//                  rewrites stale native-messaging manifests and refreshes the unpacked extension; never throws
//   refreshMenuEntry
//                  puts the desktop's menu entry of an installation in a folder of its own where the user's desktop
//                  reads it (DesktopMenuEntry); never throws
//   refreshStartAtLogin
//                  points the start-at-login entry another copy wrote at this one (AutostartEntry::takeOver), for a
//                  copy that puts itself into the menu as above; never throws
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

class MainWindowState;

struct AppParts {
    std::function<QWidget*(const AppEnvironment&)> lockScreen;
    std::function<QWidget*(const AppEnvironment&, MainWindowState&, std::function<void(AppMenu::Action)> perform)>
        workspace;
    std::function<QWidget*(const AppEnvironment&, std::function<void(AppMenu::Action)> perform)> settings;
    std::function<void(QWidget* window, QWidget* content, const AppEnvironment&)> welcome;
    std::function<std::unique_ptr<QuickAccessService>(const AppEnvironment&,
                                                      std::function<void(AppMenu::Action)> perform)>
        quickAccess;
    std::function<BridgeServer::Handler(const AppEnvironment&, std::function<void(AppMenu::Action)> perform)>
        bridgeHandler;
    std::function<void()> refreshBrowserFiles;
    std::function<void()> refreshMenuEntry;
    std::function<void()> refreshStartAtLogin;

    static AppParts program();
};

}  // namespace drovane
