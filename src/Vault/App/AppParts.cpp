/*
 * Builds the program's own set of AppParts factories. Each member is a capture-less lambda that
 * makes a screen or service from the AppEnvironment it is given, or runs a startup refresh, so the
 * shell can call them without depending on these classes. The lock screen, workspace and settings
 * factories return new unparented widgets. The workspace factory builds MainWorkspace from desktop
 * services and from view factories that each receive a MainWorkspace::Context. Commands such as
 * opening the main window, the settings or quitting go back to the caller through the perform
 * callback, wrapped in small lambdas, and the three refreshes only log what they did.
 */
#include "App/AppParts.h"

#include <QDesktopServices>
#include <QUrl>
#include <memory>

#include "App/QuickAccessPanelService.h"
#include "App/SettingsPages.h"
#include "App/ShellLog.h"
#include "Bridge/BridgeHandler.h"
#include "Bridge/ExtensionFiles.h"
#include "Bridge/NativeMessagingInstaller.h"
#include "Main/MenuLookStore.h"
#include "Main/NewCategoryRouter.h"
#include "Main/SidebarFooterModel.h"
#include "Platform/DesktopEntries.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/InstallLayout.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "QuickAccess/QuickAccessController.h"
#include "Settings/AutostartEntry.h"
#include "Settings/VaultPageRules.h"
#include "Shell/DesktopMenuEntry.h"
#include "UI/Buttons/MenuButton.h"
#include "UI/Main/CategoryRows.h"
#include "UI/Main/CollapsedMenu.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/MenuLookEditor.h"
#include "UI/Main/NewCategoryCard.h"
#include "UI/Main/OverviewCards.h"
#include "UI/Main/Sidebar.h"
#include "UI/Main/SidebarFooter.h"
#include "UI/Main/TitleBand.h"
#include "UI/Main/WorkspaceRail.h"
#include "UI/Settings/SecuritySettings.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Settings/SyncSettings.h"
#include "UI/Settings/VaultSettings.h"
#include "UI/Unlock/UnlockView.h"
#include "UI/Update/UpdateIconButton.h"
#include "UI/Welcome/WelcomePresenter.h"

namespace drovane {

// None of the lambdas capture anything from this call, so the returned parts can be copied and
// called as often as the shell needs.
AppParts AppParts::program() {
    AppParts parts;
    parts.lockScreen = [](const AppEnvironment& environment) -> QWidget* {
        UnlockView::Hooks hooks;
        UpdateManager* updates = &environment.updates;
        // Only a pointer to the update manager is captured, so the hooks can call the button
        // factory after this lambda has returned; the environment lives until the program ends.
        hooks.makeUpdateButton = [updates] { return new UpdateIconButton(*updates); };
        return new UnlockView(environment.session, std::move(hooks));
    };
    parts.workspace = [](const AppEnvironment& environment, MainWindowState& state,
                         std::function<void(AppMenu::Action)> perform) -> QWidget* {
        // This is a function-local static, so the first workspace builds the entries from the
        // standard folders and every later workspace, made after each unlock, reuses them.
        static DesktopEntries installed(DesktopEntries::standardFolders());
        // This store is built from the first call's settings and shared by every later workspace.
        // Because it is static, the capture-less editor lambda below can reach it.
        static MenuLookStore looks(environment.settings);  // the program's one store of the menu's looks
        MainWorkspace::Desktop desktop{
            .applications = X11ApplicationWorkspace::shared(),
            .entries = installed,
            .openAddress = [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }};
        // The footer services are made once per workspace and copied into both menu factories, so
        // a sidebar and a collapsed menu made by the same column share one perform callback.
        const SidebarFooterModel::Services footer = SidebarFooter::services(environment, std::move(perform));
        // The views other parts of the program bring go into MainWorkspace::Views here.
        MainWorkspace::Views views;
        views.menuColumn = [footer](const MainWorkspace::Context& context) -> QWidget* {
            MainWindowState& state = context.state;
            // These factories hold references to the context's environment and state, because
            // MenuColumn calls them later rather than now.
            auto makeSidebar = [&environment = context.environment, &state, footer] {
                auto* sidebar = new Sidebar(
                    environment.session, state, looks,
                    CategoryRows::make(environment.session, &environment.sync, state, looks, environment.scheduler));
                sidebar->setFooter(new SidebarFooter(footer, false));
                return static_cast<QWidget*>(sidebar);
            };
            auto makeCollapsed = [&environment = context.environment, &state, footer] {
                return static_cast<QWidget*>(new CollapsedMenu(
                    environment.session, state, looks, footer,
                    [](MenuEntry entry, QWidget* anchor) { MenuLookEditor::show(entry, anchor, looks); }));
            };
            // The column starts expanded or collapsed from the workspace's current responsive
            // layout, then follows every layoutChanged. Using the column as the connection's
            // context ends the connection when the column is deleted.
            auto* column = new MenuColumn(context.workspace.responsive().menuExpanded(), makeSidebar, makeCollapsed);
            QObject::connect(&context.workspace, &MainWorkspace::layoutChanged, column,
                             [column, &workspace = context.workspace] {
                                 column->setExpanded(workspace.responsive().menuExpanded());
                             });
            return column;
        };
        views.titleBand = [](const MainWorkspace::Context& context) -> QWidget* {
            VaultSession& session = context.environment.session;
            MainWindowState& state = context.state;
            auto* band = new TitleBand(session, state);
            // Lives as long as the band: every New > Category leads to the sidebar's draft or to a card here.
            new NewCategoryRouter(
                session, state, [band, &session, &state] { NewCategoryCard::show(band->newButton(), session, state); },
                band);
            return band;
        };
        views.itemList = [](const MainWorkspace::Context& context) -> QWidget* {
            const AppEnvironment& environment = context.environment;
            // The list gets its services together with the workspace's list contents, and it reads
            // the window state for selection and search.
            return new ItemList(
                ItemList::Services{environment.session, &environment.sync, environment.clipboard, environment.settings},
                context.workspace.listContents(), context.state);
        };
        views.workspaceRail = [](const MainWorkspace::Context& context) -> QWidget* {
            return new WorkspaceRail(context.environment.session);
        };
        views.overview = [](const MainWorkspace::Context& context) -> QWidget* {
            return new OverviewCards(context.environment.session, &context.environment.sync, context.state);
        };
        // The desktop and the view factories are moved into the workspace, which calls each
        // factory with its own Context.
        return new MainWorkspace(environment, state, std::move(desktop), std::move(views));
    };
    // The pages are not made here; SettingsView gets factories that capture pointers into the
    // environment, and the environment lasts as long as the program.
    parts.settings = [](const AppEnvironment& environment, std::function<void(AppMenu::Action)> perform) -> QWidget* {
        SettingsView::Pages pages;
        VaultSession* session = &environment.session;
        SyncCoordinator* sync = &environment.sync;
        const AppEnvironment* program = &environment;  // the program's, alive as long as it runs
        pages.general = [program] { return SettingsPages::general(*program); };
        pages.browsers = [program] { return SettingsPages::browsers(*program); };
        pages.security = [session]() -> SettingsPage* { return new SecuritySettings(*session); };
        pages.sync = [session, sync]() -> SettingsPage* { return new SyncSettings(*session, *sync); };
        pages.vault = [session, perform]() -> SettingsPage* {
            // The version comes from the installed bundle when there is one. If there is no
            // installation or no bundle version, the build's version string is used. The notices
            // path stays empty when no installation layout is found.
            std::optional<std::string> version;
            std::filesystem::path notices;
            if (auto installation = InstallLayout::current()) {
                if (auto bundle = installation->bundle()) version = bundle->version;
                notices = installation->resourcesFolder() / "THIRD_PARTY_NOTICES.md";
            }
            if (!version) version = DROVANE_BUILD_VERSION;  // run from the build folder
            // The reveal helper is made before the page that holds a reference to it, then
            // parented to the page, so Qt deletes it together with the page.
            auto* reveal = new FileManagerReveal;
            auto* page = new VaultSettings({.session = *session,
                                            .reveal = *reveal,
                                            .open =
                                                [](const std::filesystem::path& path) {
                                                    QDesktopServices::openUrl(
                                                        QUrl::fromLocalFile(QString::fromStdString(path.string())));
                                                },
                                            .openMainWindow = [perform] { perform(AppMenu::Action::openMainWindow); },
                                            .version = VaultPageRules::versionText(version),
                                            .noticesFile = notices});
            reveal->setParent(page);
            return page;
        };
        return new SettingsView(environment.settings, pages);
    };
    parts.welcome = [](QWidget* window, QWidget* content, const AppEnvironment& environment) {
        // The presenter is parented to the window, so it is deleted with the window. It is told
        // which widget to scale and then follows the session.
        auto* presenter = new WelcomePresenter(window, environment.settings, environment.scheduler, window);
        QObject::connect(presenter, &WelcomePresenter::playing, [] { qCInfo(shellLog) << "welcome playing"; });
        presenter->setScaledContent(content);
        presenter->follow(environment.session);
    };
    parts.quickAccess = [](const AppEnvironment& environment,
                           std::function<void(AppMenu::Action)> perform) -> std::unique_ptr<QuickAccessService> {
        // The panel service runs over the shared controller, and it gets two callbacks that ask
        // the caller to open the main window or to quit.
        return std::make_unique<QuickAccessPanelService>(
            QuickAccessController::shared(), environment, [perform] { perform(AppMenu::Action::openMainWindow); },
            [perform] { perform(AppMenu::Action::quit); });
    };
    parts.bridgeHandler = [](const AppEnvironment& environment, std::function<void(AppMenu::Action)> perform) {
        // The handler is built from the session, settings and clipboard plus two command
        // callbacks, and only its server handler is returned.
        return BridgeHandler::make({.session = environment.session,
                                    .settings = environment.settings,
                                    .clipboard = environment.clipboard,
                                    .showMainWindow = [perform] { perform(AppMenu::Action::openMainWindow); },
                                    .showSettings = [perform] { perform(AppMenu::Action::openSettings); }})
            ->serverHandler();
    };
    parts.refreshBrowserFiles = [] {
        // Both handle their own failures and never throw; a browser keeps what it had until the next launch.
        NativeMessagingInstaller::refreshStalePaths();
        ExtensionFiles::refresh();
        qCInfo(shellLog) << "browser manifests and extension files refreshed";
    };
    parts.refreshMenuEntry = [] {
        // When this copy has no menu entry of its own, nothing is written and only an info line is
        // logged.
        const std::optional<DesktopMenuEntry> entry = DesktopMenuEntry::forThisProgram();
        if (!entry) {
            qCInfo(shellLog) << "no menu entry for this copy (not a folder of its own in a place that lasts)";
            return;
        }
        try {
            // Each of the three outcomes is only logged. An entry that belongs to another program
            // is left as it is.
            switch (entry->refresh()) {
                case DesktopMenuEntry::Outcome::written:
                    qCInfo(shellLog).noquote() << "menu entry written:" << QString::fromStdString(entry->entryFile());
                    break;
                case DesktopMenuEntry::Outcome::unchanged:
                    qCInfo(shellLog) << "menu entry up to date";
                    break;
                case DesktopMenuEntry::Outcome::notOurs:
                    qCInfo(shellLog).noquote()
                        << "menu entry of another program left as it is:" << QString::fromStdString(entry->entryFile());
                    break;
            }
        } catch (const std::exception& error) {
            // The program works without it; the next start tries again.
            qCWarning(shellLog) << "menu entry not written:" << error.what();
        }
    };
    parts.refreshStartAtLogin = [] {
        // Only the copy the menu starts takes it: not one started from a build folder or a passing place.
        if (!DesktopMenuEntry::forThisProgram()) return;
        const AutostartEntry entry = AutostartEntry::forThisProgram();
        try {
            // A false result from takeOver is not logged; only a change is reported.
            if (entry.takeOver())
                qCInfo(shellLog).noquote() << "start-at-login entry now starts this copy:"
                                           << QString::fromStdString(entry.path());
        } catch (const std::exception& error) {
            // The entry keeps starting the other copy; the next start tries again.
            qCWarning(shellLog) << "start-at-login entry not taken over:" << error.what();
        }
    };
    // Every one of the nine factories has been set at this point.
    return parts;
}

}  // namespace drovane
