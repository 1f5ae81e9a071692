#pragma once
// The texts of the export flow that the settings window's vault page runs around VaultSession::exportItems: the
// warning before it, the suggested file name and the report after it. A count of one is followed by "item", every
// other by "items". Items that cannot be read are counted by what is wrong with them, in the words of their rows in
// the item list (UnreadableItemText::whatIsWrong).

#include <QString>
#include <cstddef>
#include <vector>

#include "Model/ItemOverview.h"
#include "Model/Timestamp.h"
#include "Store/ItemFileProblem.h"
#include "UUID.h"

namespace drovane::ItemExport {

// "<app name> <workspace> <UTC date as YYYY-MM-DD>.json", for example "Drovane Personal 2025-03-07.json". A "/" in
// the workspace's name becomes "-": the name must stay one file name in a folder.
QString suggestedFileName(const QString& workspaceName, Timestamp now);

// What the warning counts before anything is read: the items the file will hold (the listed ones not known to be
// unopenable), and why each item known not to open (VaultSession::corruptIDs, listed or not) cannot be read, which the
// file will not hold: its problem among `unreadableFiles` (VaultSession::unreadableFiles), else a damaged file (a
// listed item whose details do not open).
struct Plan {
    size_t writable = 0;
    std::vector<ItemFileProblem> unreadable;
    bool operator==(const Plan&) const = default;
};
Plan plan(const std::vector<ItemOverview>& items, const std::vector<UUID>& corruptIDs,
          const std::vector<UnreadableItem>& unreadableFiles = {});

// The warning's message ("Export <writable> items without encryption?") and informative text, which goes on, when
// some items cannot be read, with how many and why: "1 item cannot be read and will not be in the file: its file is
// missing.", "3 items cannot be read and will not be in the file: their files are damaged.", "3 items cannot be read
// and will not be in the file: 2 whose file is damaged and 1 whose remote file is missing." (as many kinds as there
// are, in a fixed order).
QString warningMessage(size_t itemCount);
QString warningDetail(const QString& workspaceName, const std::vector<ItemFileProblem>& unreadable = {});
// "Exported <n> items" ("Exported 1 item"): the heads-up's title, or the report's message when some items were left
// out.
QString exportedTitle(size_t written);
// The report's informative text when items were left out, as the warning says it: "1 item could not be read and is not
// in the file: its file is damaged.", "2 items could not be read and are not in the file: ..."; empty for none.
QString unreadableDetail(const std::vector<ItemFileProblem>& unreadable);

inline constexpr double announcementSeconds = 3.2;

}  // namespace drovane::ItemExport
