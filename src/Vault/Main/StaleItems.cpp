/*
 * Both of and summary filter with isStale. of sorts every match, while summary keeps a bounded
 * sorted window that equals the first count entries of of's list.
 */
#include "Main/StaleItems.h"

#include <algorithm>

namespace drovane::StaleItems {

bool isStale(const ItemOverview& item, Timestamp now) { return item.updatedAt < now - age; }

std::vector<const ItemOverview*> of(const std::vector<ItemOverview>& candidates, Timestamp now) {
    std::vector<const ItemOverview*> stale;
    for (const ItemOverview& item : candidates)
        if (isStale(item, now)) stale.push_back(&item);
    // The stable sort keeps the candidates' order among equal update times.
    std::ranges::stable_sort(stale, {}, &ItemOverview::updatedAt);
    return stale;
}

Summary summary(const std::vector<ItemOverview>& candidates, Timestamp now, size_t count) {
    Summary result;
    // One extra slot because an insert can exceed count until pop_back trims it.
    result.oldest.reserve(count + 1);
    const auto byUpdate = [](Timestamp at, const ItemOverview* item) { return at < item->updatedAt; };
    for (const ItemOverview& item : candidates) {
        if (!isStale(item, now)) continue;
        ++result.total;
        // After every kept item with the same time, as the stable sort places it.
        auto at = std::upper_bound(result.oldest.begin(), result.oldest.end(), item.updatedAt, byUpdate);
        // A place at index count or beyond would fall outside the first count entries. With count
        // 0 nothing is kept, but total still counts every stale item.
        if (size_t(at - result.oldest.begin()) >= count) continue;
        result.oldest.insert(at, &item);
        if (result.oldest.size() > count) result.oldest.pop_back();
    }
    return result;
}

}  // namespace drovane::StaleItems
