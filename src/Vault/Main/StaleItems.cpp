#include "Main/StaleItems.h"

#include <algorithm>

namespace drovane::StaleItems {

bool isStale(const ItemOverview& item, Timestamp now) { return item.updatedAt < now - age; }

std::vector<ItemOverview> of(const std::vector<ItemOverview>& candidates, Timestamp now) {
    std::vector<ItemOverview> stale;
    std::ranges::copy_if(candidates, std::back_inserter(stale),
                         [now](const ItemOverview& item) { return isStale(item, now); });
    std::ranges::stable_sort(stale, {}, &ItemOverview::updatedAt);
    return stale;
}

}  // namespace drovane::StaleItems
