#pragma once
// The program's launch and its windows: runs the launch sequence once the long-lived objects exist, shows the main
// window, the settings window and the tray item, carries out the commands and menu entries, and locks the vault
// when the program quits. Main thread only.
//
// The launch sequence, in this order:
//   1. the design system: rounded scrollers on every scroll view, the icon font, the application icon
//   2. single instance (SingleInstance in the support folder): when another copy runs, this copy's menu entry is
//      refreshed (AppParts::refreshMenuEntry, so that a copy installed while another runs is in the menu all the
//      same), the running copy is asked to show its main window, and the launch ends here, before anything else
//      outside this process is touched and before any window or tray item appears; when the running copy is another
//      copy, the terminal and the running copy's window say which runs and how to use the one started
//      (RunningCopy)
//   3. when the program runs from a temporary place (InstallLocation), an alert saying so, with "Show in File
//      Manager" and "Continue Anyway"; the steps below run once it is answered
//   4. the quick-access panel (AppParts::quickAccess), built hidden
//   5. the browser bridge on the bridge socket with AppParts::bridgeHandler; when the socket cannot be made the
//      program runs without it and says nothing
//   6. AppParts::refreshBrowserFiles (stale native-messaging manifests, the unpacked extension),
//      AppParts::refreshMenuEntry (the desktop's menu entry of an installation in a folder of its own) and
//      AppParts::refreshStartAtLogin (the start-at-login entry another copy wrote, taken over by such an installation)
//   7. the global hot key: its action toggles the quick-access panel (set even while the hot key is off, so that
//      switching it on later works), then it is switched on or off by "hotKeyEnabled"
//   8. the screen-capture policy of every window that becomes active
//   9. the tray item and the main window
// The program keeps running when its windows are closed: a second launch, the tray's "Open Drovane" or a command
// brings the main window back. Quitting locks the vault before the process ends.

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <memory>

#include "App/AppEnvironment.h"
#include "App/AppParts.h"
#include "App/QuickAccessService.h"
#include "Bridge/BridgeServer.h"
#include "Bridge/ServedBrowsers.h"
#include "Shell/AppMenu.h"

namespace drovane {

class FileManagerReveal;
class MainWindow;
class SettingsWindow;
class SingleInstance;
class TrayMenu;

class AppDelegate : public QObject {
    Q_OBJECT
  public:
    // How long a second launch waits for the running copy to confirm that it shows its window: a loaded machine can
    // keep a live copy from answering for a few seconds, and giving up then would leave the user with nothing.
    static constexpr int secondLaunchTimeoutMilliseconds = 5000;

    enum class Launch {
        running,           // this copy runs: enter the event loop
        handedOver,        // another copy runs and shows its main window: end with status 0
        otherUnreachable,  // another copy holds the lock but did not answer: end with a failure status
    };

    AppDelegate(const AppEnvironment& environment, AppParts parts, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Runs the launch sequence. While the install-location alert waits for its answer, the steps after it are left
    // to the event loop, and the result is already `running`.
    Launch didFinishLaunching();

    // Brings the program and its main window to the front, making the window again when there is none.
    void openMainWindow();
    void openSettings();
    // Hides the quick-access panel when it is visible, else shows it.
    void toggleQuickAccess();
    // Carries out a command or tray entry; `window` is the window a command came from (none for the tray).
    void perform(AppMenu::Action action, QWidget* window);

    // What the tray menu shows now.
    AppMenu::Inputs menuInputs() const;

    MainWindow* mainWindow() const { return mainWindow_.get(); }
    BridgeServer* bridge() const { return bridge_.get(); }

  private:
    // Shows the install-location alert when the program runs from a temporary place, and finishes the launch once
    // it is answered; false (nothing shown) otherwise.
    bool warnIfNotInstalled();
    // The launch from the quick-access panel on.
    void finishLaunching();
    void watchCapturePolicy();
    // Writes the vault's error texts and the ids of the items it could not read to the shell's diagnostics (neither
    // is a secret), so that a person's report, and the program's tests, can say what went wrong.
    void reportVaultProblems();
    // Writes each new state of the updater (with the offered version, or a failure's text) to the diagnostics.
    void reportUpdates();
    // `handler`, writing the type of each request it answers to the diagnostics once the answer goes out, so that
    // the program's tests can tell when the browser extension has had its answer.
    static BridgeServer::Handler reportingAnswers(BridgeServer::Handler handler);
    void showScenes();
    void refreshTray();
    // Shows the running copy's notice when the copy a later launch started (`started`) is another copy.
    void tellWhichCopyRuns(const std::filesystem::path& started);

    AppEnvironment environment_;
    AppParts parts_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<QuickAccessService> quickAccess_;
    ServedBrowsers servedBrowsers_;  // before the bridge and the windows, which refer to it
    std::unique_ptr<BridgeServer> bridge_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<TrayMenu> tray_;
    FileManagerReveal* reveal_;
    QPointer<QWidget> installWarning_;
    QPointer<QWidget> runningCopyNotice_;
    bool hotKeyInstalled_ = false;
};

}  // namespace drovane
