#pragma once
// The long-lived objects of the program that the windows and panels read: made once by VaultApp, before any
// window, and kept until the program ends. Handed to every view that needs them, in place of globals.

#include <functional>

namespace drovane {

class AppSettings;
class Clipboard;
class Executor;
class Scheduler;
class ServedBrowsers;
class SyncCoordinator;
class UpdateManager;
class VaultSession;

struct AppEnvironment {
    AppSettings& settings;
    VaultSession& session;
    SyncCoordinator& sync;  // the session's coordinator
    UpdateManager& updates;
    Clipboard& clipboard;  // every concealed copy goes through this one
    Scheduler& scheduler;
    Executor& executor;
    // Whether the program's own browser bridge server runs; the delegate, which starts it, answers (false before).
    std::function<bool()> bridgeRunning = {};
    // The browsers that bridge has served since the program started; the delegate's (null before).
    const ServedBrowsers* servedBrowsers = nullptr;
    // Reads the QR images of the authenticator key fields, one at a time, so that no decode takes `executor`'s
    // threads and a burst of images reads its files one after another; `executor` when null.
    Executor* imageReader = nullptr;
};

}  // namespace drovane
