#pragma once
// Reading an unlocked vault into what the session publishes: the item overviews (newest first), the categories,
// the unreadable items and the search index. Pure work on a VaultStore, so it runs on the executor; the session
// applies the result on the main thread.
//
// A full load reads every item file. After a sync the manifest's versions tell which items changed, and `changes`
// reads only those: a round that brought N items costs N reads, not the vault's.

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Model/ItemOverview.h"
#include "Search/SearchIndex.h"
#include "Session/CategoryInfo.h"
#include "Store/ItemFileProblem.h"
#include "UUID.h"

namespace drovane {

class VaultStore;

namespace VaultLoad {

// The manifest's item versions as a load saw them (keys: upper-case UUID texts).
using Versions = std::map<std::string, uint64_t>;

struct Full {
    std::vector<ItemOverview> items;  // without category records, newest updatedAt first
    std::vector<CategoryInfo> categories;
    std::vector<UUID> corrupt;  // the items that cannot be opened (VaultStore::LoadResult), some of them in items
    SearchIndex index;  // over items
    bool touchIDEnabled = false;
    // Why, for each item of corrupt not in items.
    std::unordered_map<UUID, ItemFileProblem> fileProblems;
    // Read before the items, so a write that comes during the load shows as a change to the next `changes`.
    std::shared_ptr<Versions> versions;
};

// Reads the whole vault. Throws the store's VaultError (VaultError::locked when locked).
Full full(VaultStore& store);

// What the background half of an unlock (or of making a vault) hands over: the vault's items, or why they could not
// be read (the vault is unlocked either way). Empty when a lock came meanwhile.
struct Unlocked {
    std::optional<Full> loaded;
    std::exception_ptr loadError;
};

// The full load of a store just unlocked, unless `lockEpoch` moved on from `epoch` (a lock came meanwhile): then
// the store is locked again at once and nothing is read.
Unlocked afterUnlock(VaultStore& store, const std::atomic<uint64_t>& lockEpoch, uint64_t epoch);

struct Changes {
    std::vector<ItemOverview> saved;  // live items whose file changed (new or changed), not categories
    std::vector<UUID> removed;        // items now deleted or gone
    std::shared_ptr<Versions> versions;
};

// The items whose manifest version differs from `before`, read again. nullopt when a full load is the better
// answer: a category changed (their looks live in their details), an item could not be read or its details do not
// open (the full load sorts it among the unreadable ones), or so many changed that reading them one by one would
// cost more.
std::optional<Changes> changes(VaultStore& store, const Versions& before);

// Where `item` goes in a list sorted newest updatedAt first: before the first one that is not newer.
size_t newestFirstPosition(const std::vector<ItemOverview>& items, const ItemOverview& item);
// Puts `item` in the list in place of the element `listed` (the same item as it was), where newestFirstPosition
// would put it among the others, and answers that position. Only the elements between its old and new places move:
// a large list is changed at every save.
size_t replaceNewestFirst(std::vector<ItemOverview>& items, std::vector<ItemOverview>::iterator listed,
                          ItemOverview item);

}  // namespace VaultLoad
}  // namespace drovane
