#include <memory>

#include "App/AppParts.h"
#include "App/QuickAccessPanelService.h"
#include "App/ShellLog.h"
#include "Bridge/ExtensionFiles.h"
#include "Bridge/NativeMessagingInstaller.h"
#include "QuickAccess/QuickAccessController.h"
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
    parts.welcome = [](QWidget* window, QWidget* content, const AppEnvironment& environment) {
        auto* presenter = new WelcomePresenter(window, environment.settings, environment.scheduler, window);
        presenter->setScaledContent(content);
        presenter->follow(environment.session);
    };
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
