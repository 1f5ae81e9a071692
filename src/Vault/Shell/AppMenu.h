#pragma once
// What the tray menu and the windows' commands offer in each state of the session, the updater and the sync
// configuration: the texts, which entries are shown and enabled, and what each does. The widgets only turn these
// rows into menu entries and shortcuts, and recompute them whenever the menu opens or the session's state changes.
// Pure values and functions; any thread.

#include <QString>
#include <ostream>
#include <vector>

#include "Session/VaultSession.h"
#include "Update/UpdateState.h"

namespace drovane::AppMenu {

enum class Action {
    toggleQuickAccess,  // hide the quick-access panel when it is visible, else show it (the hot key's action too)
    lock,               // the session's lock()
    downloadUpdate,     // the update manager's download()
    installUpdate,      // install the downloaded update and start it
    syncNow,            // the coordinator's syncNow(announce: true)
    openMainWindow,     // bring the main window to the front, making it again when it was closed
    openSettings,       // open or bring forward the settings window
    closeWindow,        // close the window the command came from
    quit,               // the normal quit path (the session is locked on the way out)
};

// AppIdentity::name ("Drovane"), as the menus and the window titles show it.
QString productName();

// What the menu depends on.
struct Inputs {
    VaultSession::State state = VaultSession::State::noVault;
    bool syncConfigured = false;  // the open vault's sync method is not off
    UpdateState update;
    QString hotKeyLabel;  // the hot key's shortcut as the interface shows it
};

// One row of the tray menu. A separator has no text.
struct Entry {
    QString text;
    Action action = Action::openMainWindow;
    bool enabled = true;

    bool isSeparator() const { return text.isEmpty(); }
    static Entry separator() { return {}; }
    bool operator==(const Entry&) const = default;
};

// The tray menu, top to bottom, holding only the entries shown in this state:
//   "Quick Access  " + hot-key label | "Lock now" (unlocked) or "Locked" (disabled) | "Update to <v>…" (available)
//   | "Restart to update to <v>" (ready) | "Update failed: <why> Try again…" (failed; downloads again)
//   | "Sync now" (unlocked with a sync method) | — | "Open Drovane"
//   | "Settings…" | — | "Quit"
std::vector<Entry> trayMenu(const Inputs& inputs);

// A command of the application's windows, reached by its shortcut in every window.
struct Command {
    QString text;
    QString shortcut;  // in QKeySequence's portable text ("Ctrl+Shift+L")
    Action action = Action::lock;
    bool enabled = true;
    bool operator==(const Command&) const = default;
};

// "Lock Drovane" (Ctrl+Shift+L, only while unlocked), "Settings…" (Ctrl+,), "Close Window" (Ctrl+W) and
// "Quit Drovane" (Ctrl+Q).
std::vector<Command> commands(VaultSession::State state);

// Readable rows in test failures.
void PrintTo(const Entry& entry, std::ostream* out);
void PrintTo(const Command& command, std::ostream* out);

}  // namespace drovane::AppMenu
