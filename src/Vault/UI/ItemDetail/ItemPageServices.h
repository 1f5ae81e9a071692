#pragma once
// What the item page works with, handed in by the main window. The references must outlive the page.

#include <QString>
#include <functional>

#include "Model/Timestamp.h"
#include "Session/AppSettings.h"
#include "Session/Clipboard.h"

namespace drovane {

class DesktopEntries;
class Scheduler;
class SyncCoordinator;
class VaultSession;

struct ItemPageServices {
    VaultSession& session;  // the open vault: details, save, delete, categories, lastError
    Clipboard& clipboard;   // the program's one concealed clipboard
    AppSettings& settings;  // "clipboardSeconds", read at each copy
    Scheduler& scheduler;   // the code row's ticks and the copied mark's wait
    // The installed applications, for the names of linked applications.
    DesktopEntries& applications;
    // The wall clock of one-time codes and relative dates.
    std::function<Timestamp()> clock = [] { return now(); };
    // Opens a website (an http or https address) in the desktop's browser.
    std::function<void(const QString& address)> openAddress;
    // The session's synchroniser: while it has a sync method the action row carries the item's sync button.
    SyncCoordinator* sync = nullptr;

    // A concealed copy, cleared after "clipboardSeconds" as the settings hold it now (0 or less: never).
    void copyConcealed(const QString& text) const {
        clipboard.copyConcealed(text, double(settings.clipboardSeconds()));
    }
};

}  // namespace drovane
