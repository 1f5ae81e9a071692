/*
 * Runs the launch in the order the header lists and owns the single-instance lock, the
 * quick-access panel, the bridge, the tray and the windows. Every command, tray entry,
 * quick-access request and hot-key press ends in perform. didFinishLaunching either ends early
 * because another copy holds the lock, or starts finishLaunching at once or from the install
 * alert's answer. finishLaunching builds the panel and the bridge, connects the diagnostics and
 * HUD signals, and ends in showScenes, which makes the tray and the main window.
 */
#include "App/AppDelegate.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <cstdio>

#include "App/MainWindow.h"
#include "App/RunningCopyNotice.h"
#include "App/SettingsWindow.h"
#include "App/ShellLog.h"
#include "App/TrayMenu.h"
#include "AppIdentity.h"
#include "Bridge/BridgeServer.h"
#include "OutsideText.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/InstallLayout.h"
#include "Platform/ScreenCapturePolicy.h"
#include "Platform/SingleInstance.h"
#include "QuickAccess/HotKey.h"
#include "Session/AppSettings.h"
#include "Session/VaultSession.h"
#include "Shell/InstallLocation.h"
#include "Shell/RunningCopy.h"
#include "Sync/SyncCoordinator.h"
#include "UI/DesignSystem.h"
#include "UI/NotchHUD/NotchHUD.h"
#include "Update/UpdateManager.h"

namespace drovane {

AppDelegate::AppDelegate(const AppEnvironment& environment, AppParts parts, QObject* parent)
    : QObject(parent), environment_(environment), parts_(std::move(parts)), reveal_(new FileManagerReveal(this)) {
    // The environment copy is handed to the windows made later; this reads bridge_ at each call,
    // so it says false until finishLaunching starts the bridge, and for good when the bridge could
    // not start.
    environment_.bridgeRunning = [this] { return bridge_ != nullptr; };
    // Points at the delegate's own member, so it holds only while the delegate lives.
    environment_.servedBrowsers = &servedBrowsers_;
}

AppDelegate::~AppDelegate() {
    // The hot key outlives the delegate; a press must not reach it any more.
    if (hotKeyInstalled_) HotKey::shared().onPress = {};
}

AppDelegate::Launch AppDelegate::didFinishLaunching() {
    // A missing icon font is only reported; the launch goes on with it missing.
    if (!DesignSystem::install()) std::fprintf(stderr, "drovane: the icon font could not be loaded\n");

    const std::filesystem::path supportFolder = AppIdentity::supportDirectory();
    SingleInstance::Claim claim = SingleInstance::claim(supportFolder);
    if (claim.anotherRuns) {
        // The menu entry first: a copy installed while another runs (the build folder's, say) is in the menu even so.
        parts_.refreshMenuEntry();
        const std::filesystem::path executable = SingleInstance::thisExecutable();
        // Blocks for up to secondLaunchTimeoutMilliseconds (5000 ms) waiting for the running
        // copy's confirmation.
        const SingleInstance::Answer answer =
            SingleInstance::askRunningToShow(supportFolder, secondLaunchTimeoutMilliseconds, executable);
        if (answer.shown) {
            qCInfo(shellLog) << "another copy runs and shows its main window";
            // The hand-over line is printed only when RunningCopy gives one and this copy knows
            // its own executable path.
            if (const std::optional<QString> line = RunningCopy::handOverLine(executable, answer.runningExecutable);
                line && !executable.empty())
                std::fprintf(stderr, "%s\n", qPrintable(*line));
            return Launch::handedOver;
        }
        std::fprintf(stderr, "drovane: another copy is running but does not answer\n");
        // The caller ends with a failure status; nothing else of the launch runs.
        return Launch::otherUnreachable;
    }
    // A null instance with no other copy running means the lock itself could not be made.
    if (claim.instance) {
        instance_ = std::move(claim.instance);
        connect(instance_.get(), &SingleInstance::showRequested, this, [this] {
            qCInfo(shellLog) << "a second launch asked for the main window";
            // While the install warning waits for its answer the main window is yet to come: bring the warning up.
            if (installWarning_) {
                installWarning_->raise();
                installWarning_->activateWindow();
            } else {
                openMainWindow();
            }
        });
        // The later launch names its executable, which tellWhichCopyRuns compares with this one's.
        connect(instance_.get(), &SingleInstance::askedFrom, this, &AppDelegate::tellWhichCopyRuns);
    } else {
        // Without the lock the program still works; only a second launch cannot find it.
        std::fprintf(stderr, "drovane: cannot make sure only one copy runs (%s)\n", qPrintable(claim.error));
    }

    // The rest of the launch waits for the answer, as a person reads the warning before using the program.
    if (!warnIfNotInstalled()) finishLaunching();
    return Launch::running;
}

bool AppDelegate::warnIfNotInstalled() {
    const std::optional<InstallLocation::Warning> warning =
        InstallLocation::warningFor(InstallLayout::runningExecutable(), InstallLocation::ofThisComputer());
    if (!warning) return false;
    qCInfo(shellLog).noquote() << "install location warning:" << warning->informativeText;
    auto* alert = new QMessageBox(QMessageBox::Warning, AppMenu::productName(), warning->message);
    alert->setInformativeText(warning->informativeText);
    QPushButton* show = alert->addButton(QStringLiteral("Show in File Manager"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Continue Anyway"), QMessageBox::RejectRole);
    alert->setDefaultButton(show);
    // Together with the QPointer, this frees the alert after its answer and leaves installWarning_
    // null from then on.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    installWarning_ = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert, show, shown = warning->shown] {
        // Any answer other than the Show button, closing the alert included, counts as continuing.
        const bool reveal = alert->clickedButton() == show;
        qCInfo(shellLog) << (reveal ? "install location: shown in the file manager" : "install location: continuing");
        if (reveal) reveal_->reveal(shown);
        finishLaunching();
    });
    // open() shows the alert as a modal dialog and returns at once, so didFinishLaunching can
    // return `running` while the answer is pending.
    alert->open();
    return true;
}

void AppDelegate::tellWhichCopyRuns(const std::filesystem::path& started) {
    const std::filesystem::path running = SingleInstance::thisExecutable();
    // An empty path means this copy's executable is unknown.
    if (running.empty()) return;  // nothing true to say
    const std::optional<RunningCopy::Notice> notice = RunningCopy::noticeFor(running, started);
    if (!notice) return;
    // The other copy named its executable itself.
    qCInfo(shellLog).noquote() << "another copy was started:"
                               << QString::fromStdString(OutsideText::quoted(started.string()))
                               << "while this one runs:"
                               << QString::fromStdString(OutsideText::quoted(running.string()));
    // A person who starts the other copy again sees one notice, the latest.
    if (runningCopyNotice_) runningCopyNotice_->close();
    // The main window is made only after the install alert is answered, so while the alert waits
    // the notice has no parent.
    QWidget* over = installWarning_ ? nullptr : mainWindow_.get();
    // The notice's quit choice goes through perform like a tray entry, with no window.
    QMessageBox* box = makeRunningCopyNotice(*notice, over, [this] { perform(AppMenu::Action::quit, nullptr); });
    runningCopyNotice_ = box;
    box->open();
}

void AppDelegate::finishLaunching() {
    // The panel's and the bridge's commands run with no window, as tray entries do.
    quickAccess_ = parts_.quickAccess(environment_, [this](AppMenu::Action action) { perform(action, nullptr); });

    // A null result means the socket could not be made; bridge_ then stays null for the program's
    // life.
    bridge_ = BridgeServer::startForApplication(reportingAnswers(
        parts_.bridgeHandler(environment_, [this](AppMenu::Action action) { perform(action, nullptr); })));
    qCInfo(shellLog) << (bridge_ ? "bridge listening" : "bridge unavailable");
    if (bridge_)
        bridge_->onBrowserServed([this](const std::string& executable) {
            // Only executables that add turns into a browser are logged, by their display name.
            if (const auto browser = servedBrowsers_.add(executable)) {
                const std::string_view name = NativeMessagingInstaller::displayName(*browser);
                qCInfo(shellLog).noquote()
                    << "bridge connected" << QString::fromUtf8(name.data(), qsizetype(name.size()));
            }
        });

    parts_.refreshBrowserFiles();
    parts_.refreshMenuEntry();
    parts_.refreshStartAtLogin();

    HotKey& hotKey = HotKey::shared();
    // Set before setEnabled, and marked installed so the destructor knows to clear it.
    hotKey.onPress = [this] { toggleQuickAccess(); };
    hotKeyInstalled_ = true;
    hotKey.setEnabled(environment_.settings.hotKeyEnabled());
    // One of three outcomes: registered, held by another program, or not registered (off, for
    // instance).
    qCInfo(shellLog) << "hot key" << hotKey.shortcut().label
                     << (hotKey.isRegistered() ? "registered"
                         : hotKey.conflict()   ? "taken by another program"
                                               : "not registered");

    watchCapturePolicy();
    reportVaultProblems();
    reportUpdates();

    // Every quit goes through the event loop's end, so this lock runs whichever way the program
    // quits.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        environment_.session.lock();
        qCInfo(shellLog) << "quitting with the vault locked";
    });
    connect(&environment_.session, &VaultSession::hudRequested, this,
            [](const QString& title, const QString& detail, double seconds) {
                NotchHUD::shared().show(title, detail, seconds);
            });
    connect(&environment_.updates, &UpdateManager::announcement, this, [](const QString& title, const QString& detail) {
        NotchHUD::shared().show(title, detail, UpdateManager::announcementSeconds);
    });
    showScenes();
}

void AppDelegate::reportVaultProblems() {
    VaultSession& session = environment_.session;
    connect(&session, &VaultSession::lastErrorChanged, this, [&session] {
        // Only a set error is logged; clearing it writes nothing.
        if (session.lastError()) qCInfo(shellLog).noquote() << "vault error:" << *session.lastError();
    });
    connect(&session, &VaultSession::corruptIDsChanged, this, [&session] {
        QStringList ids;
        for (const UUID& id : session.corruptIDs()) ids << QString::fromStdString(id.uuidString());
        // An empty set is written as "none", so the log also shows when unreadable items are gone.
        qCInfo(shellLog).noquote() << "unreadable items:" << (ids.isEmpty() ? QStringLiteral("none") : ids.join(", "));
    });
}

BridgeServer::Handler AppDelegate::reportingAnswers(BridgeServer::Handler handler) {
    return [handler = std::move(handler)](BridgeRequest request, BridgeServer::Reply reply) {
        // The type as the extension sent it, quoted and escaped by QDebug; nothing else of the request or reply.
        const QString type = QString::fromStdString(request.type);
        // The reply is wrapped, so the log line appears when the handler answers, even if that
        // happens later.
        handler(std::move(request), [reply = std::move(reply), type](BridgeResponse response) {
            qCInfo(shellLog) << "bridge answered" << type;
            reply(std::move(response));
        });
    };
}

void AppDelegate::reportUpdates() {
    UpdateManager& updates = environment_.updates;
    connect(&updates, &UpdateManager::stateChanged, this,
            [&updates, last = std::optional<UpdateState::Kind>()]() mutable {
                const UpdateState& state = updates.state();
                // stateChanged also fires for each progress step; only a change of kind is logged.
                if (last == state.kind()) return;  // a download's progress
                last = state.kind();
                // Indexed by the kind's integer value, so this order has to follow
                // UpdateState::Kind's.
                static const char* const names[] = {"available", "downloading", "ready",     "failed",
                                                    "idle",      "checking",    "installing"};
                QString line = QStringLiteral("update: ") + names[int(state.kind())];
                if (state.offer()) line += ' ' + QString::fromStdString(state.offer()->version.description());
                if (state.is(UpdateState::Kind::failed)) line += ' ' + state.message();
                qCInfo(shellLog).noquote() << line;
            });
}

void AppDelegate::watchCapturePolicy() {
    // Applied each time a window gains focus, so windows made later are covered as well.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [](QWindow* window) {
        if (!window) return;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window) ScreenCapturePolicy::apply(widget);
    });
}

void AppDelegate::showScenes() {
    // The tray gets a function rather than a snapshot, so each refresh reads the current state.
    tray_ = std::make_unique<TrayMenu>([this] { return menuInputs(); },
                                       [this](AppMenu::Action action, QWidget* window) { perform(action, window); });
    // These four sources cover each value menuInputs reads, so any change to them rebuilds the
    // tray.
    connect(&environment_.session, &VaultSession::stateChanged, this, &AppDelegate::refreshTray);
    connect(&environment_.sync, &SyncCoordinator::configChanged, this, &AppDelegate::refreshTray);
    connect(&environment_.updates, &UpdateManager::stateChanged, this, &AppDelegate::refreshTray);
    connect(&HotKey::shared(), &HotKey::shortcutChanged, this, &AppDelegate::refreshTray);
    tray_->show();
    openMainWindow();
}

void AppDelegate::refreshTray() {
    if (tray_) tray_->refresh();
}

AppMenu::Inputs AppDelegate::menuInputs() const {
    // Sync counts as on whenever its config is anything but off.
    return {environment_.session.state(), !environment_.sync.config().isOff(), environment_.updates.state(),
            HotKey::shared().shortcut().label};
}

void AppDelegate::openMainWindow() {
    // Made on the first call and kept for later ones.
    if (!mainWindow_)
        mainWindow_ = std::make_unique<MainWindow>(
            environment_, parts_, [this](AppMenu::Action action, QWidget* window) { perform(action, window); });
    // show() alone does not restore a minimized window.
    if (mainWindow_->isMinimized()) mainWindow_->showNormal();
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void AppDelegate::openSettings() {
    // Made on the first call and kept for later ones, like the main window.
    if (!settingsWindow_)
        settingsWindow_ = std::make_unique<SettingsWindow>(
            environment_, parts_, [this](AppMenu::Action action, QWidget* window) { perform(action, window); });
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void AppDelegate::toggleQuickAccess() {
    // quickAccess_ stays null until finishLaunching builds it.
    if (!quickAccess_) return;
    const bool hide = quickAccess_->isPanelVisible();
    qCInfo(shellLog) << (hide ? "quick access: hiding" : "quick access: showing");
    if (hide)
        quickAccess_->hide();
    else
        quickAccess_->show();
}

void AppDelegate::perform(AppMenu::Action action, QWidget* window) {
    switch (action) {
        case AppMenu::Action::toggleQuickAccess:
            toggleQuickAccess();
            break;
        case AppMenu::Action::lock:
            environment_.session.lock();
            break;
        case AppMenu::Action::downloadUpdate:
            environment_.updates.download();
            break;
        case AppMenu::Action::installUpdate:
            environment_.updates.installAndRelaunch();
            break;
        case AppMenu::Action::syncNow:
            environment_.sync.syncNow(true);
            break;
        case AppMenu::Action::openMainWindow:
            openMainWindow();
            break;
        case AppMenu::Action::openSettings:
            openSettings();
            break;
        case AppMenu::Action::closeWindow:
            // Tray entries pass no window, so closeWindow from the tray does nothing.
            if (window) window->close();
            break;
        case AppMenu::Action::quit:
            // Ends the event loop; the aboutToQuit handler locks the vault on the way out.
            QCoreApplication::quit();
            break;
    }
}

}  // namespace drovane
