#pragma once
// The texts of the export flow that the settings window's vault page runs around VaultSession::exportItems: the
// warning before it, the suggested file name and the report after it. A count of one is followed by "item", every
// other by "items".

#include <QString>
#include <cstddef>
#include <vector>

#include "Model/ItemOverview.h"
#include "Model/Timestamp.h"
#include "UUID.h"

namespace drovane::ItemExport {

// "<app name> <workspace> <UTC date as YYYY-MM-DD>.json", for example "Drovane Personal 2025-03-07.json". A "/" in
// the workspace's name becomes "-": the name must stay one file name in a folder.
QString suggestedFileName(const QString& workspaceName, Timestamp now);

// What the warning counts before anything is read: the items the file will hold (the listed ones not known to be
// unopenable), and the damaged items known not to open (VaultSession::corruptIDs, listed or not), which it will not.
struct Plan {
    size_t writable = 0;
    size_t damaged = 0;
    bool operator==(const Plan&) const = default;
};
Plan plan(const std::vector<ItemOverview>& items, const std::vector<UUID>& corruptIDs);

// The warning's message ("Export <writable> items without encryption?") and informative text, which goes on with
// "<n> damaged items cannot be read and will not be in the file." when `damaged` is more than 0.
QString warningMessage(size_t itemCount);
QString warningDetail(const QString& workspaceName, size_t damaged = 0);
// "Exported <n> items" ("Exported 1 item"): the heads-up's title, or the report's message when some items were left
// out.
QString exportedTitle(size_t written);
// The report's informative text when `unreadable` items were left out.
QString unreadableDetail(size_t unreadable);

inline constexpr double announcementSeconds = 3.2;

}  // namespace drovane::ItemExport
