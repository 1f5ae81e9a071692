/*
 * Builds a smaller set of the program's parts, starting from what placeholders() gives. It sets
 * its own lock screen, workspace, welcome, quick-access and browser-file factories and leaves
 * every other member as placeholders() returned it. The workspace here gets only the desktop
 * services and no view factories.
 */
#include <QDesktopServices>
#include <QUrl>
#include <memory>

#include "App/AppParts.h"
#include "App/QuickAccessPanelService.h"
#include "App/ShellLog.h"
#include "Bridge/ExtensionFiles.h"
#include "Bridge/NativeMessagingInstaller.h"
#include "Platform/DesktopEntries.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "QuickAccess/QuickAccessController.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Unlock/UnlockView.h"
#include "UI/Update/UpdateIconButton.h"
#include "UI/Welcome/WelcomePresenter.h"

namespace drovane {

AppParts AppParts::program() {
    AppParts parts = placeholders();
    parts.lockScreen = [](const AppEnvironment& environment) -> QWidget* {
        UnlockView::Hooks hooks;
        UpdateManager* updates = &environment.updates;
        hooks.makeUpdateButton = [updates] { return new UpdateIconButton(*updates); };
        return new UnlockView(environment.session, std::move(hooks));
    };
    // The desktop entries are a function-local static, built once and shared by every workspace
    // made after each unlock.
    parts.workspace = [](const AppEnvironment& environment, MainWindowState& state) -> QWidget* {
        static DesktopEntries installed(DesktopEntries::standardFolders());
        MainWorkspace::Desktop desktop{
            .applications = X11ApplicationWorkspace::shared(),
            .entries = installed,
            .openAddress = [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }};
        // The views other parts of the program bring go into MainWorkspace::Views here.
        return new MainWorkspace(environment, state, std::move(desktop));
    };
    // The presenter is parented to the window, so it is deleted with the window. It is told which
    // widget to scale and then follows the session.
    parts.welcome = [](QWidget* window, QWidget* content, const AppEnvironment& environment) {
        auto* presenter = new WelcomePresenter(window, environment.settings, environment.scheduler, window);
        presenter->setScaledContent(content);
        presenter->follow(environment.session);
    };
    // The panel service is given only the shared controller and the environment, with no command
    // callbacks.
    parts.quickAccess = [](const AppEnvironment& environment) -> std::unique_ptr<QuickAccessService> {
        return std::make_unique<QuickAccessPanelService>(QuickAccessController::shared(), environment);
    };
    parts.refreshBrowserFiles = [] {
        // Both handle their own failures and never throw; a browser keeps what it had until the next launch.
        NativeMessagingInstaller::refreshStalePaths();
        ExtensionFiles::refresh();
        qCInfo(shellLog) << "browser manifests and extension files refreshed";
    };
    return parts;
}

}  // namespace drovane
