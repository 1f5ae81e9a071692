#pragma once
// What the expanded sidebar lists, counted over the session's items (which hold no category records): the number
// of all items and of favourites, each category with the number of items filed under it (in the categories'
// order), each user kind with its number of items, and the tags. Recomputed whenever items or categories change;
// nothing is cached. Pure.

#include <string>
#include <utility>
#include <vector>

#include "Model/ItemOverview.h"
#include "Model/ItemType.h"
#include "Session/CategoryInfo.h"

namespace drovane {

struct SidebarContent {
    size_t allCount = 0;  // the listed items and those whose file cannot be read, as All items lists them
    size_t favoritesCount = 0;
    std::vector<std::pair<CategoryInfo, size_t>> categories;
    std::vector<std::pair<ItemType, size_t>> types;  // ItemType::userTypes() in order
    std::vector<std::string> tags;                   // see tagsOf

    // `unreadableFiles`: how many items have a file that cannot be read at all (VaultSession::unreadableFiles).
    static SidebarContent of(const std::vector<ItemOverview>& items, const std::vector<CategoryInfo>& categories,
                             size_t unreadableFiles = 0);
    // Every tag of every item once (tags that are canonically equivalent count as one, spelled as first met),
    // ascending by code point of the NFC form: "Work" before "home", "work" and "Work" both listed.
    static std::vector<std::string> tagsOf(const std::vector<ItemOverview>& items);
};

}  // namespace drovane
