#pragma once
// The items due for rotation: updated more than 180 days ago. The Overview's "Rotate soon" card counts them and
// names the oldest; the item list shows exactly this list for the `stale` selection; the browser bridge's status
// reports its size and first titles. All three take it from here, so the count a user reads and the list the card
// leads to cannot disagree. Pure functions.

#include <cstddef>
#include <vector>

#include "Model/ItemOverview.h"
#include "Model/Timestamp.h"

namespace drovane::StaleItems {

// 180 days in seconds.
inline constexpr Timestamp age = 15'552'000;
inline constexpr int ageDays = 180;
// The Overview card's title, and the item list's title for the `stale` selection.
inline constexpr const char* title = "Rotate soon";

// Updated strictly before `now` minus `age`: an item updated exactly 180 days ago to the second is not stale yet.
bool isStale(const ItemOverview& item, Timestamp now);

// The stale ones of `candidates` (pointers into it), oldest update first; items with equal times keep their order in
// `candidates`.
std::vector<const ItemOverview*> of(const std::vector<ItemOverview>& candidates, Timestamp now);

// How many of `candidates` are stale and the first `count` of `of`'s list, without copying or sorting them all:
// the card and the bridge's status need only that, at every change of a large vault.
struct Summary {
    size_t total = 0;
    std::vector<const ItemOverview*> oldest;  // points into the candidates
};
Summary summary(const std::vector<ItemOverview>& candidates, Timestamp now, size_t count);

}  // namespace drovane::StaleItems
