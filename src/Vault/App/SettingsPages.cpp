/*
 * Builds the General and Browsers pages by filling each page's dependency struct with the
 * environment's services, shared platform objects, and small lambdas the page calls when it needs
 * an answer.
 */
#include "App/SettingsPages.h"

#include <QDesktopServices>
#include <QUrl>

#include "AutoType/AutoType.h"
#include "Bridge/BrowserIntegration.h"
#include "Platform/DesktopSession.h"
#include "QuickAccess/HotKey.h"
#include "UI/Settings/BrowserSettings.h"
#include "UI/Settings/GeneralSettings.h"

namespace drovane::SettingsPages {

SettingsPage* general(const AppEnvironment& environment) {
    // Auto-type availability is passed as a lambda, so the page can ask again later; the
    // requirement text and the XWayland flag are read once, here.
    return new GeneralSettings({.settings = environment.settings,
                                .updates = environment.updates,
                                .hotKey = HotKey::shared(),
                                .autostart = AutostartEntry::forThisProgram(),
                                .autoTypeAvailable = [] { return AutoType::isAvailable(); },
                                .autoTypeRequirement = QString::fromUtf8(AutoType::requirementText),
                                .throughXWayland = DesktopSession::runsThroughXWayland()});
}

SettingsPage* browsers(const AppEnvironment& environment) {
    // The installation is left value-initialised, and the extension folder is a lambda, so its
    // path is looked up when the page asks.
    return new BrowserSettings({.installation = {},
                                .bridgeRunning = environment.bridgeRunning,
                                .extensionFolder = [] { return BrowserIntegration::extensionDistURL(); },
                                .openFolder =
                                    [](const std::filesystem::path& folder) {
                                        // Turns the path into a local-file URL and returns whether
                                        // the desktop accepted opening it.
                                        return QDesktopServices::openUrl(
                                            QUrl::fromLocalFile(QString::fromStdString(folder.string())));
                                    }});
}

}  // namespace drovane::SettingsPages
