/*
 * Fills the session's lists from a store. full reads every overview, sorts categories apart from
 * items and indexes the items. changes merges an earlier version map with the manifest's and reads
 * only the files that differ. It answers nullopt whenever a full reload is needed. afterUnlock
 * runs full unless a lock came meanwhile. The two position helpers keep a list sorted newest first
 * by updatedAt.
 */
#include "Session/VaultLoad.h"

#include <algorithm>

#include "Model/ItemDetails.h"
#include "Model/ItemType.h"
#include "Store/VaultStore.h"

namespace drovane::VaultLoad {

namespace {

// The icon and color fields come from the category's details; any exception while reading them
// leaves both empty.
CategoryInfo categoryOf(VaultStore& store, const ItemOverview& overview) {
    CategoryInfo category{overview.id(), QString::fromStdString(overview.title)};
    try {
        const ItemDetails details = store.details(overview.id());
        if (auto icon = details.fields.find("icon"); icon != details.fields.end())
            category.iconName = QString::fromStdString(icon->second);
        if (auto color = details.fields.find("color"); color != details.fields.end())
            category.colorName = QString::fromStdString(color->second);
    } catch (const std::exception&) {
        // Listed with the default look: the category's name and members still matter more than its look.
    }
    return category;
}

}  // namespace

Full full(VaultStore& store) {
    Full result;
    result.versions = std::make_shared<Versions>(store.manifest().versions);
    VaultStore::LoadResult loaded = store.loadOverviews();
    for (ItemOverview& overview : loaded.items) {
        if (overview.type != ItemType::category)
            result.items.push_back(std::move(overview));
        else
            result.categories.push_back(categoryOf(store, overview));
    }
    sortByName(result.categories);
    // The index covers items only; categories are left out.
    result.index = SearchIndex(result.items);
    result.corrupt = std::move(loaded.corrupt);
    result.fileProblems = std::move(loaded.fileProblems);
    result.touchIDEnabled = store.hasSecureEnclaveSlot();
    return result;
}

std::optional<Changes> changes(VaultStore& store, const Versions& before) {
    Changes result;
    auto after = std::make_shared<Versions>(store.manifest().versions);
    std::vector<std::string> changed;
    // Both maps are sorted by key: one merge pass finds the entries that differ.
    auto old = before.begin();
    // For example, before {a:1, b:2} and after {b:3, c:1} give a (no longer listed), b (other
    // version) and c (new).
    for (const auto& [key, version] : *after) {
        while (old != before.end() && old->first < key) changed.push_back((old++)->first);
        if (old != before.end() && old->first == key) {
            if (old->second != version) changed.push_back(key);
            ++old;
        } else {
            changed.push_back(key);
        }
    }
    // Keys of before past the last key of after have left the manifest.
    for (; old != before.end(); ++old) changed.push_back(old->first);
    // Past this many, one pass over every file is about as quick and settles everything at once.
    if (changed.size() > std::max<size_t>(64, after->size() / 4)) return std::nullopt;

    for (const std::string& key : changed) {
        const std::optional<UUID> id = UUID::parse(key);
        // A key that is no UUID cannot be read alone.
        if (!id) return std::nullopt;
        try {
            std::optional<Bytes> data = store.itemData(*id);
            if (!data) {
                // A listed item without a file is unreadable; an unlisted one without a file is simply gone.
                if (after->contains(key)) return std::nullopt;
                result.removed.push_back(*id);
                continue;
            }
            ItemFile::DecodedOverview decoded = store.overview(*data);
            // A file holding another id, or a category, cannot be merged here, because categories
            // are only built by full.
            if (decoded.header.id() != *id || decoded.overview.type == ItemType::category) return std::nullopt;
            if (auto listed = after->find(key); listed != after->end() && listed->second > decoded.header.version())
                return std::nullopt;  // older than the manifest says
            if (decoded.header.deleted()) {
                result.removed.push_back(*id);
                continue;
            }
            // This throws when the details do not open; the catch below then asks for a full
            // reload.
            store.checkDetails(*data);
            result.saved.push_back(std::move(decoded.overview));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    result.versions = std::move(after);
    return result;
}

Unlocked afterUnlock(VaultStore& store, const std::atomic<uint64_t>& lockEpoch, uint64_t epoch) {
    Unlocked result;
    // A lock() that came meanwhile wins: the keys go at once, not only when the result is delivered.
    if (lockEpoch.load() != epoch) {
        store.lock();
        return result;
    }
    try {
        result.loaded = full(store);
    } catch (...) {
        // The failure is kept for the main thread instead of thrown here.
        result.loadError = std::current_exception();
    }
    return result;
}

size_t newestFirstPosition(const std::vector<ItemOverview>& items, const ItemOverview& item) {
    // items must be newest first. The result is the first index whose updatedAt is not later, so
    // the item goes before equal times. For example, times [9,7,7,3] with 7 give 1.
    auto at = std::ranges::partition_point(items, [&item](const ItemOverview& o) { return o.updatedAt > item.updatedAt; });
    return size_t(at - items.begin());
}

size_t replaceNewestFirst(std::vector<ItemOverview>& items, std::vector<ItemOverview>::iterator listed,
                          ItemOverview item) {
    const auto newer = [&item](const ItemOverview& other) { return other.updatedAt > item.updatedAt; };
    // listed is the item's current slot, and all other entries are sorted newest first. The item
    // moves up when something before listed is not newer; otherwise it moves down past the later
    // entries that are still newer.
    auto place = std::partition_point(items.begin(), listed, newer);
    if (place != listed) {
        std::rotate(place, listed, listed + 1);
    } else {
        // For example, with [9,7,5,3], listed at 1 and a new time of 4, only 5 is newer after it:
        // place becomes 2, giving [9,5,4,3]. When nothing after is newer, place is listed and the
        // rotate moves nothing.
        place = std::partition_point(listed + 1, items.end(), newer) - 1;
        std::rotate(listed, listed + 1, place + 1);
    }
    *place = std::move(item);
    return size_t(place - items.begin());
}

}  // namespace drovane::VaultLoad
