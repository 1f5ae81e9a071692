/*
 * Carries out the user's sync selection. includes() settles each item by the first rule that
 * applies. fingerprint() hashes a fixed text built from all three members, so equal selections
 * always give equal hashes. toJSON() and fromJSON() move the selection to and from its stored
 * secret. The set and the map iterate in UUID order, so the order in which rules were added
 * changes neither the fingerprint nor the JSON.
 */
#include "Sync/SyncSelection.h"

#include "Sync/GitBlob.h"

namespace drovane {

using JSON = JSONCoding::JSON;

bool SyncSelection::includes(const ItemOverview& item) const {
    // An override beats every other rule: an item in an excluded category whose override is true
    // still synchronises.
    if (auto override = itemOverrides.find(item.id()); override != itemOverrides.end()) return override->second;
    // A category record is judged by its own id, not by a categoryID, so excluding category C also
    // keeps C's own record here.
    if (item.type == ItemType::category) return !excludedCategories.contains(item.id());
    if (!item.categoryID) return syncUncategorized;
    return !excludedCategories.contains(*item.categoryID);
}

bool SyncSelection::operator==(const SyncSelection& other) const {
    return excludedCategories == other.excludedCategories && syncUncategorized == other.syncUncategorized &&
           itemOverrides == other.itemOverrides;
}

bool SyncSelection::isDefault() const { return excludedCategories.empty() && syncUncategorized && itemOverrides.empty(); }

std::string SyncSelection::fingerprint() const {
    // UUIDs order by their bytes, which is the order of their upper-case hexadecimal text.
    std::string text;
    // The separator goes only between parts, and the "u0"/"u1" part is always present. For
    // example, the default selection hashes the text "u1" alone.
    auto append = [&](const std::string& part) {
        if (!text.empty()) text += '|';
        text += part;
    };
    for (const UUID& category : excludedCategories) append(category.uuidString());
    append(syncUncategorized ? "u1" : "u0");
    // Overrides carry "=1" or "=0" and come after the "u" marker, so an excluded category's text
    // and an override's text cannot be confused.
    for (const auto& [item, include] : itemOverrides) append(item.uuidString() + (include ? "=1" : "=0"));
    return GitBlob::sha(asBytes(text));
}

JSON SyncSelection::toJSON() const {
    JSON categories = JSON::array();
    for (const UUID& category : excludedCategories) categories.push_back(category.uuidString());
    JSON overrides = JSON::object();
    for (const auto& [item, include] : itemOverrides) overrides[item.uuidString()] = include;
    return {{"excludedCategories", std::move(categories)},
            {"syncUncategorized", syncUncategorized},
            {"itemOverrides", std::move(overrides)}};
}

SyncSelection SyncSelection::fromJSON(const JSON& json) {
    if (!json.is_object()) throw JSONCoding::Error("sync selection is not an object");
    SyncSelection selection;
    // Parsing starts from a default-constructed selection, so a missing member leaves its default
    // in place.
    if (const JSON* categories = JSONCoding::optional(json, "excludedCategories")) {
        if (!categories->is_array()) throw JSONCoding::Error("excludedCategories is not an array");
        // Duplicate UUIDs in the array collapse into one set entry.
        for (const JSON& category : *categories) selection.excludedCategories.insert(JSONCoding::toUUID(category));
    }
    if (const JSON* uncategorized = JSONCoding::optional(json, "syncUncategorized")) {
        if (!uncategorized->is_boolean()) throw JSONCoding::Error("syncUncategorized is not a Boolean");
        selection.syncUncategorized = uncategorized->get<bool>();
    }
    if (const JSON* overrides = JSONCoding::optional(json, "itemOverrides")) {
        if (!overrides->is_object()) throw JSONCoding::Error("itemOverrides is not an object");
        for (const auto& [key, include] : overrides->items()) {
            auto item = UUID::parse(key);
            // The key is checked before the value, so a non-UUID key with a non-Boolean value is
            // dropped without throwing.
            if (!item) continue;  // not ours to judge: dropped with its value
            if (!include.is_boolean()) throw JSONCoding::Error("an item override is not a Boolean");
            // Assignment means that, of two keys parsing to one UUID, the one iterated later wins.
            selection.itemOverrides[*item] = include.get<bool>();
        }
    }
    return selection;
}

}  // namespace drovane
