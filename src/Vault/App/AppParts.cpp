#include "App/AppParts.h"

#include <QVBoxLayout>

#include "App/BasicUnlockForm.h"
#include "App/PlaceholderView.h"
#include "App/SettingsPlaceholderPage.h"
#include "App/ShellLog.h"
#include "Bridge/BridgeHandler.h"
#include "Platform/ScreenCapturePolicy.h"
#include "Session/VaultSession.h"
#include "UI/Update/UpdateIconButton.h"

namespace drovane {
namespace {

// The main window's content while unlocked, until the item views are part of the program: says how many items the
// vault holds, so that an unlocked vault is plainly told from a locked one.
class WorkspacePlaceholder : public PlaceholderView {
  public:
    explicit WorkspacePlaceholder(VaultSession& session)
        : PlaceholderView(Codicon::unlock, QStringLiteral("Your vault is unlocked"), QString()), session_(session) {
        connect(&session_, &VaultSession::itemsChanged, this, &WorkspacePlaceholder::follow);
        follow();
    }

  private:
    void follow() {
        const auto count = session_.items().size();
        setDetail((count == 1 ? QStringLiteral("It holds 1 item.") : QStringLiteral("It holds %1 items.").arg(count)) +
                  QStringLiteral(" Browsing and editing items is not part of this build yet. Lock it with ") +
                  QStringLiteral("Ctrl+Shift+L."));
    }

    VaultSession& session_;
};

// A small window standing where the quick-access panel will be.
class QuickAccessPlaceholder : public QuickAccessService {
  public:
    QuickAccessPlaceholder() {
        window_.setWindowTitle(QStringLiteral("Quick Access"));
        window_.setWindowFlag(Qt::WindowStaysOnTopHint);
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(new PlaceholderView(Codicon::search, QStringLiteral("Quick Access"),
                                              QStringLiteral("Searching and copying items from here is not part of "
                                                             "this build yet.")));
        window_.resize(420, 240);
        ScreenCapturePolicy::excludeFromCapture(&window_);
    }

    bool isPanelVisible() const override { return window_.isVisible(); }
    void show() override {
        window_.show();
        window_.raise();
        window_.activateWindow();
    }
    void hide() override { window_.hide(); }

  private:
    QWidget window_;
};

}  // namespace

AppParts AppParts::placeholders() {
    AppParts parts;
    parts.lockScreen = [](const AppEnvironment& environment) { return new BasicUnlockForm(environment.session); };
    parts.workspace = [](const AppEnvironment& environment, MainWindowState&, std::function<void(AppMenu::Action)>) {
        // The update button stays reachable in the window, at its top right, as the full workspace will have it.
        auto* workspace = new QWidget;
        auto* layout = new QVBoxLayout(workspace);
        layout->setContentsMargins(12, 12, 12, 0);
        layout->addWidget(new UpdateIconButton(environment.updates), 0, Qt::AlignRight);
        layout->addWidget(new WorkspacePlaceholder(environment.session), 1);
        return workspace;
    };
    parts.settings = [](const AppEnvironment& environment, std::function<void(AppMenu::Action)>) {
        return new SettingsView(environment.settings, SettingsPlaceholderPage::pages());
    };
    parts.quickAccess = [](const AppEnvironment&) { return std::make_unique<QuickAccessPlaceholder>(); };
    parts.bridgeHandler = [](const AppEnvironment& environment, std::function<void(AppMenu::Action)> perform) {
        return BridgeHandler::make({.session = environment.session,
                                    .settings = environment.settings,
                                    .clipboard = environment.clipboard,
                                    .showMainWindow = [perform] { perform(AppMenu::Action::openMainWindow); },
                                    .showSettings = [perform] { perform(AppMenu::Action::openSettings); }})
            ->serverHandler();
    };
    parts.refreshBrowserFiles = [] {
        qCInfo(shellLog) << "no browser manifests or extension files to refresh in this build";
    };
    return parts;
}

}  // namespace drovane
