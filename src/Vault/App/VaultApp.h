#pragma once
// The application object: makes the program's long-lived objects in the order they depend on each other, before
// any window exists, and keeps them until the program ends: the registered defaults of the user settings, the
// clock and background work, the clipboard, the one VaultSession (its auto-lock over the desktop's idle time,
// display sleep and logind, its SyncCoordinator over the network monitor) and the update manager (which quits through
// the windows), and what takes the pastes and drops into its fields (TextPastes, X11Drops). Then the delegate runs
// the launch. Create after the QApplication; main thread only.
//
//     QApplication application(argc, argv);
//     VaultApp app(AppParts::program());
//     return app.launch();              // the exit status

#include <QCoreApplication>
#include <memory>

#include "App/AppDelegate.h"
#include "App/AppEnvironment.h"
#include "App/AppParts.h"
#include "AutoType/AutoTypeFieldTyper.h"
#include "Platform/DesktopIdleTime.h"
#include "Platform/DesktopSessionEvents.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/QuitSignals.h"
#include "Platform/SystemClipboard.h"
#include "Platform/SystemNetworkMonitor.h"
#include "Platform/SystemScheduler.h"
#include "Platform/ThreadPoolExecutor.h"
#include "Platform/WindowClosingQuit.h"
#include "Platform/X11Drops.h"
#include "Session/AppSettings.h"
#include "Session/Clipboard.h"
#include "Session/VaultSession.h"
#include "UI/Inputs/TextPastes.h"
#include "Update/UpdateManager.h"

namespace drovane {

class SyncCoordinator;

class VaultApp {
  public:
    explicit VaultApp(AppParts parts);
    ~VaultApp();

    // Runs the launch sequence and then the event loop; returns the program's exit status. When this copy runs, the
    // keys auto-type lent are given back before the event loop and after it (AutoType::giveBackLentKeys).
    int launch();

    AppDelegate& delegate() { return *delegate_; }
    VaultSession& session() { return *session_; }

  private:
    AppSettings settings_;
    SystemScheduler scheduler_;
    ThreadPoolExecutor executor_;
    ThreadPoolExecutor writer_{1};          // the session's item writes, one at a time in order
    ThreadPoolExecutor imageReader_{1};     // QR images, one at a time; the windows cancel theirs as they go
    ThreadPoolExecutor pasteFetcher_{1};    // the text of a paste into a field, fetched off the window's thread
    TextPastes textPastes_{pasteFetcher_};  // cancels its fetch as it goes, before the fetcher waits for it
    X11Drops drops_;                        // other programs' drops, handed to the fields unread
    SystemClipboard clipboardAccess_;
    Clipboard clipboard_;
    AutoTypeFieldTyper fieldTyper_;  // the session types fields into other applications through it
    DesktopIdleTime idleTime_;
    DesktopSessionEvents sessionEvents_;
    SystemNetworkMonitor network_;
    WindowClosingQuit quit_;  // the updater quits the program through it to install an update
    FileManagerReveal reveal_;
    SyncCoordinator* sync_ = nullptr;  // owned by the session
    std::unique_ptr<VaultSession> session_;
    std::unique_ptr<UpdateManager> updates_;
    std::unique_ptr<AppDelegate> delegate_;
    // A logout's SIGTERM, or Ctrl+C, quits as the Quit command does: the vault locks before the process ends.
    QuitSignals quitSignals_{[] { QCoreApplication::quit(); }};
};

}  // namespace drovane
