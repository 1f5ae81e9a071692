#pragma once
// The program's main window over a real session, for tests that use it as a person does: the vault in the default
// workspace (cheap key derivation), the program's own sync coordinator (each run's store from rig.makeRemoteStore
// when a test sets it, read at each run) and update manager, the real clipboard, and the window made from the
// program's own parts. Time is the rig's virtual time and background work waits for
// pump(), as in SessionRig.
//
//     MainWindowRig rig;                       // a locked vault
//     rig.unlock();
//     rig.addLogin("Mail", {...});
//     auto window = rig.makeWindow();          // not shown yet: showForReal(window.get(), size)
//
// Main thread only; one rig per test.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/AppEnvironment.h"
#include "App/MainWindow.h"
#include "Model/ItemOverview.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/SystemClipboard.h"
#include "Platform/WindowClosingQuit.h"
#include "Session/Clipboard.h"
#include "SessionRig.h"
#include "Update/UpdateManager.h"

namespace drovane {
class ItemEditor;
class SyncCoordinator;
}  // namespace drovane

namespace drovane::test {

class MainWindowRig {
  public:
    // Without `withVault` the workspace has no vault yet: the window shows the create screen.
    explicit MainWindowRig(bool withVault = true);
    ~MainWindowRig();

    AppEnvironment environment();
    // The main window with the program's parts; not shown.
    std::unique_ptr<MainWindow> makeWindow();

    void unlock() { rig.unlock(); }
    // Saves a login through the session and returns it as the session lists it.
    struct Login {
        std::string title = "Mail";
        std::string username = "ada@example.com";
        std::string password = "correct-horse";
        std::vector<std::string> urls = {"https://mail.example.com"};
        std::vector<std::string> tags = {"work"};
        std::optional<UUID> category;
    };
    ItemOverview addLogin(const Login& login);
    // Runs the background work that waits, moves virtual time on by `seconds` (animations end, delays pass) and
    // lets the program handle what followed.
    void pump(double seconds = 2);
    // Locks the vault (unless something already did) and lets the program finish with what the lock let go: the
    // views it deleted later are gone. Whether `window` shows the lock screen then. For tests that look through
    // memory after a lock.
    bool lockAndSettle(MainWindow& window);

    // Clicks the Overview in the window's menu column, or in its rail where the window is narrow, as a person does.
    // False (with a failure) when neither is in sight or the click could not be made.
    static bool clickOverview(const MainWindow& window);
    // New › Login in `window` (shown): the sheet's editor once its Title shows; null when it does not.
    static ItemEditor* openNewLogin(MainWindow& window);
    // Clicks the new item's Save as a person does and lets the program save: whether the sheet has gone.
    bool saveNewItem(MainWindow& window, ItemEditor& editor);

    SessionRig rig;
    VaultSession* session = nullptr;
    SyncCoordinator* sync = nullptr;

  private:
    WindowClosingQuit quit_;
    FileManagerReveal reveal_;
    std::unique_ptr<UpdateManager> updates_;
    SystemClipboard clipboardAccess_;
    std::unique_ptr<Clipboard> clipboard_;
};

}  // namespace drovane::test
