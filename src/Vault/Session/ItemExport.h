#pragma once
// The texts of the export flow that the settings window's vault page runs around VaultSession::exportItems: the
// warning before it, the suggested file name and the report after it. A count of one is followed by "item", every
// other by "items".

#include <QString>
#include <cstddef>

#include "Model/Timestamp.h"

namespace drovane::ItemExport {

// "<app name> <workspace> <UTC date as YYYY-MM-DD>.json", for example "Drovane Personal 2025-03-07.json". A "/" in
// the workspace's name becomes "-": the name must stay one file name in a folder.
QString suggestedFileName(const QString& workspaceName, Timestamp now);

// The warning's message and informative text.
QString warningMessage(size_t itemCount);
QString warningDetail(const QString& workspaceName);
// "Exported <n> items" ("Exported 1 item"): the heads-up's title, or the report's message when some items were left
// out.
QString exportedTitle(size_t written);
// The report's informative text when `unreadable` items were left out.
QString unreadableDetail(size_t unreadable);

inline constexpr double announcementSeconds = 3.2;

}  // namespace drovane::ItemExport
