#pragma once
// The figures and texts of the Overview page, computed afresh from the session's items at every rendering: the
// header's subtitle, the Items, Rotate soon and Security cards, and each kind's count and sixteen-week activity.
// Counts are plain decimal integers without grouping. Pure functions.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Main/SidebarSelection.h"
#include "Model/ItemOverview.h"
#include "Model/ItemType.h"
#include "Model/Timestamp.h"

namespace drovane::OverviewFigures {

inline constexpr int weeks = 16;
inline constexpr Timestamp weekSeconds = 604'800;

// What one summary card says, and where it leads when pressed (none: the card is no button).
struct SummaryTexts {
    QString value;
    QString caption;
    std::optional<QString> footer;
    std::optional<SidebarSelection> target;
    bool operator==(const SummaryTexts&) const = default;
};

// "item" for exactly 1, else "items".
QString itemsWord(size_t count);
size_t favoriteCount(const std::vector<ItemOverview>& items);
size_t countOf(const std::vector<ItemOverview>& items, ItemType type);

// "<n> item(s) · <m> favorite(s)", each word singular only for exactly 1. The items counted are `items` and the
// `unreadableFiles` items whose file cannot be read at all (VaultSession::itemCount), as every count of the vault.
QString subtitle(const std::vector<ItemOverview>& items, size_t unreadableFiles = 0);

// Items: the count (with `unreadableFiles`, as subtitle), "<favourites> favorites" ("1 favorite"); leads to every
// item, the unreadable ones too.
SummaryTexts itemsCard(const std::vector<ItemOverview>& items, size_t unreadableFiles = 0);
// Rotate soon: the number of stale items (StaleItems), "older than 180 days", the titles of the two oldest joined
// by ", " or "Everything is fresh"; leads to the stale list while there is one.
SummaryTexts rotateCard(const std::vector<ItemOverview>& items, Timestamp now);
// Security: "Touch ID" or "Password", "Locks after <minutes> min", "All items readable" or "<n> unreadable".
SummaryTexts securityCard(bool touchIDEnabled, int64_t autoLockMinutes, size_t unreadableCount);

// The tool tip of a kind's card: "Show <display name> items".
QString typeCardHelp(ItemType type);

// Sixteen counts of the items' updates per week counted back from `now` (not calendar weeks): index 15 is the
// week up to now, index 0 the oldest. An item's age is (now - updatedAt) / 1 week truncated toward zero, so an
// update up to a week in the future (another computer's clock) counts in the current week; ages outside 0 to 15
// are not counted.
// With a `type`, only the items of that kind count (without copying them out first: vaults are large).
std::vector<int> weekly(const std::vector<ItemOverview>& items, Timestamp now,
                        std::optional<ItemType> type = std::nullopt);

}  // namespace drovane::OverviewFigures
