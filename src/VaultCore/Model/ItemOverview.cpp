/*
 * Implements the non-secret item overview. Website entries become hosts through websiteAddress and
 * websiteHost, which try a cheap plain read before the full URL parse. Equality and std::hash both
 * treat texts by canonical equivalence and times exactly, so equal overviews hash alike. toJSON
 * and fromJSON form the tree coding, and wipe zeroes every text member.
 */
#include "Model/ItemOverview.h"

#include <algorithm>

#include "Bytes.h"
#include "Model/CanonicalText.h"
#include "URL.h"

namespace drovane {

namespace {

// Equal only with the same length and each pair, in order, canonically equal.
bool equalTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return CanonicalText::equal(x, y); });
}

bool equalTexts(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // Two absent values are equal; one absent and one present are not.
    if (!a || !b) return !a && !b;
    return CanonicalText::equal(*a, *b);
}

// Order matters: feeding a then b generally leaves a different seed than feeding b then a.
void combine(size_t& seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// Tags each list and optional with its length or presence so that moving an element across fields changes the hash.
void combineTexts(size_t& seed, const std::vector<std::string>& texts) {
    // Without the length, urls ["a"] with no bundle IDs and no urls with bundle IDs ["a"] would
    // feed the same sequence; lengths 1, 0 and 0, 1 tell them apart.
    combine(seed, texts.size());
    // CanonicalText::hash keeps equivalent texts hashing alike, as == needs.
    for (const std::string& text : texts) combine(seed, CanonicalText::hash(text));
}

}  // namespace

ItemOverview::ItemOverview(UUID id, ItemType type, std::string title, std::optional<std::string> username,
                           std::vector<std::string> urls, std::vector<std::string> bundleIDs,
                           std::vector<std::string> tags, std::optional<UUID> categoryID, bool favorite,
                           Timestamp createdAt, Timestamp updatedAt)
    : type(type),
      title(std::move(title)),
      username(std::move(username)),
      urls(std::move(urls)),
      bundleIDs(std::move(bundleIDs)),
      tags(std::move(tags)),
      categoryID(categoryID),
      favorite(favorite),
      createdAt(millisecondPrecision(createdAt)),
      updatedAt(millisecondPrecision(updatedAt)),
      id_(id) {}

std::string ItemOverview::websiteAddress(std::string_view entry) {
    return entry.find("://") == std::string_view::npos ? "https://" + std::string(entry) : std::string(entry);
}

std::optional<std::string> ItemOverview::websiteHost(std::string_view entry) {
    size_t separator = entry.find("://");
    // libcurl skips a third slash and reads what follows as the host; the address's authority is empty.
    if (separator != std::string_view::npos && entry.compare(separator + 3, 1, "/") == 0) return std::nullopt;
    const std::string address = websiteAddress(entry);
    // Most addresses are plain enough to read without libcurl, which costs more than the rest of indexing.
    if (auto host = URL::plainWebHost(address)) return host;
    auto url = URL::parse(address);
    // A failed parse or an empty host drops the entry.
    if (!url || url->host.empty()) return std::nullopt;
    return CanonicalText::lowercased(url->host);
}

std::vector<std::string> ItemOverview::hosts() const {
    std::vector<std::string> result;
    for (const std::string& entry : urls) {
        // Skipped entries leave no gap, so indexes of the result need not match those of urls.
        if (auto host = websiteHost(entry)) result.push_back(std::move(*host));
    }
    return result;
}

bool ItemOverview::operator==(const ItemOverview& other) const {
    return id_ == other.id_ && type == other.type && CanonicalText::equal(title, other.title) &&
           equalTexts(username, other.username) && equalTexts(urls, other.urls) &&
           equalTexts(bundleIDs, other.bundleIDs) && equalTexts(tags, other.tags) && categoryID == other.categoryID &&
           favorite == other.favorite && createdAt == other.createdAt && updatedAt == other.updatedAt;
}

JSONCoding::JSON ItemOverview::toJSON() const {
    JSONCoding::JSON json = JSONCoding::JSON::object();
    json["id"] = JSONCoding::uuid(id_);
    json["type"] = type.toJSON();
    json["title"] = title;
    // An absent username or categoryID leaves its member out rather than writing null.
    if (username) json["username"] = *username;
    json["urls"] = urls;  // an array even when empty
    json["bundleIDs"] = bundleIDs;
    json["tags"] = tags;
    if (categoryID) json["categoryID"] = JSONCoding::uuid(*categoryID);
    json["favorite"] = favorite;
    json["createdAt"] = JSONCoding::timestamp(createdAt);
    json["updatedAt"] = JSONCoding::timestamp(updatedAt);
    return json;
}

ItemOverview ItemOverview::fromJSON(const JSONCoding::JSON& json) {
    using namespace JSONCoding;
    std::optional<std::string> username;
    if (const JSON* value = optional(json, "username")) username = toString(*value);
    std::optional<UUID> categoryID;
    if (const JSON* value = optional(json, "categoryID")) categoryID = toUUID(*value);
    // Both times go in as 0 and are set afterwards, so the constructor's rounding never touches
    // the stored values.
    ItemOverview overview(toUUID(required(json, "id")), ItemType::fromJSON(required(json, "type")),
                          toString(required(json, "title")), std::move(username), toStrings(required(json, "urls")),
                          toStrings(required(json, "bundleIDs")), toStrings(required(json, "tags")), categoryID,
                          toBool(required(json, "favorite")), 0, 0);
    // The stored times are whole milliseconds already: kept exactly as read.
    overview.createdAt = toTimestamp(required(json, "createdAt"));
    overview.updatedAt = toTimestamp(required(json, "updatedAt"));
    return overview;
}

void wipe(ItemOverview& overview) {
    wipe(overview.title);
    if (overview.username) wipe(*overview.username);
    // type, categoryID, favorite and the times are not texts and stay as they are.
    for (auto* texts : {&overview.urls, &overview.bundleIDs, &overview.tags})
        for (std::string& text : *texts) wipe(text);
}

}  // namespace drovane

size_t std::hash<drovane::ItemOverview>::operator()(const drovane::ItemOverview& overview) const noexcept {
    using namespace drovane;
    size_t seed = std::hash<UUID>()(overview.id());
    combine(seed, std::hash<ItemType>()(overview.type));
    combine(seed, CanonicalText::hash(overview.title));
    // Adding 1 keeps a present username whose text hashes to 0 apart from an absent one, which
    // feeds 0.
    combine(seed, overview.username ? CanonicalText::hash(*overview.username) + 1 : 0);
    combineTexts(seed, overview.urls);
    combineTexts(seed, overview.bundleIDs);
    combineTexts(seed, overview.tags);
    combine(seed, overview.categoryID ? std::hash<UUID>()(*overview.categoryID) + 1 : 0);
    combine(seed, overview.favorite);
    // Hashing the exact double matches ==, which compares the times exactly.
    combine(seed, std::hash<double>()(overview.createdAt));
    combine(seed, std::hash<double>()(overview.updatedAt));
    return seed;
}
