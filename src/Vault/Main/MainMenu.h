#pragma once
// The application menu card of the main window as plain values: the snapshot the sidebar footer hands the card when
// it opens (Content), and the card's seven rows in their three groups with their titles, trailing texts and whether
// they react. The card widget only draws these rows; the footer carries out the chosen action. Pure values and
// functions; any thread.
//
//   group  action           title               trailing                                  enabled
//   1      syncNow          "Sync now"          "Off" (no sync method), "Syncing…" (one    a sync method is set and
//                                               runs), none otherwise                      no sync runs
//          quickAccess      "Quick Access"      the hot key's label                        always
//          checkForUpdates  "Check for updates" the update text                            always
//   2      workspaces       "Workspaces"        none                                       always
//          settings         "Settings"          the settings command's keys ("Ctrl+,")     always
//   3      lock             "Lock Drovane"      the lock command's keys ("Ctrl+Shift+L")   always
//          quit             "Quit"              the quit command's keys ("Ctrl+Q")         always
//
// The key texts are labels only (the application's commands own those keys), in QKeySequence's portable text.

#include <QString>
#include <optional>
#include <ostream>
#include <vector>

namespace drovane::MainMenu {

// What the card shows, taken when it opens and never changed while it is open.
struct Content {
    QString workspaceName;       // the active workspace's name
    QString statusText;          // the footer's sync line
    QString shortcutLabel;       // the quick-access hot key as the interface shows it
    QString updateText;          // the footer's update line
    bool syncAvailable = false;  // a sync method is configured
    bool syncing = false;        // a sync runs now
    std::optional<QString> syncProblem;  // why the last sync failed, while the status is an error
    std::optional<QString> syncWait;     // what the sync waits for, while it waits for another writer
    bool operator==(const Content&) const = default;
};

enum class Action { syncNow, quickAccess, checkForUpdates, workspaces, settings, lock, quit };

struct Row {
    Action action = Action::syncNow;
    QString title;
    std::optional<QString> trailing;  // none shows nothing
    bool enabled = true;
    bool operator==(const Row&) const = default;
};

// The header's second line: the workspace's name, " · " and the sync line.
QString headerLine(const Content& content);
// The rows, group by group; the card puts a divider before each group.
std::vector<std::vector<Row>> rowGroups(const Content& content);

void PrintTo(const Row& row, std::ostream* out);

}  // namespace drovane::MainMenu
