#pragma once
// The Sync settings page's rules that do not need a widget: its height, the status line and the count of items with
// their own setting. Pure functions; any thread.

#include <QString>
#include <functional>
#include <optional>

#include "Model/Timestamp.h"
#include "Settings/RemoteDraft.h"
#include "Sync/SyncCoordinator.h"
#include "Sync/SyncReport.h"

namespace drovane::SyncPageRules {

// By the kind being edited: off 250, folder 330, GitHub 470, Git 450, WebDAV 440, S3 520; plus, while a method is
// stored, 120 for "What to sync", 32 per category and 36 when some items have their own setting.
int pageHeight(RemoteDraft::Backend editing, bool methodStored, int categoryCount, bool hasItemOverrides);

// What the status line shows, by the synchroniser's status.
struct StatusLine {
    enum class Look {
        off,      // circle-slash, secondary
        synced,   // filled check, green
        saved,    // info, secondary (idle, never synced yet)
        syncing,  // sync, the accent colour
        waiting,  // history, secondary
        error,    // warning, red
    };
    Look look;
    QString text;
    bool operator==(const StatusLine&) const = default;
};
// "Sync is off."; "Synced <relative time>" and the report's " · ↓<pulled> ↑<pushed>" (and " · <n> merged" when
// anything was merged); "Saved. Syncs after the next change or unlock."; "Syncing…"; what the sync waits for, or
// the error, in its own text.
// `relative` says how long ago a date was ("5 minutes ago", "yesterday").
StatusLine statusLine(const SyncCoordinator::Status& status, const std::optional<Timestamp>& lastSyncAt,
                      const std::optional<SyncReport>& lastReport, const std::function<QString(Timestamp)>& relative);

// "<n> item with their own setting", "<n> items with their own setting".
QString overridesText(size_t count);

}  // namespace drovane::SyncPageRules
