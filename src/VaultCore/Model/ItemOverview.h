#pragma once
// The non-secret half of an item: what lists, search, browser matching and quick access use without decrypting
// any secret. A plain value; texts compare by Unicode canonical equivalence.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/ItemType.h"
#include "Model/JSONCoding.h"
#include "Model/Timestamp.h"
#include "UUID.h"

namespace drovane {

class ItemOverview {
  public:
    // Rounds both timestamps to whole milliseconds.
    ItemOverview(UUID id, ItemType type, std::string title, std::optional<std::string> username,
                 std::vector<std::string> urls, std::vector<std::string> bundleIDs, std::vector<std::string> tags,
                 std::optional<UUID> categoryID, bool favorite, Timestamp createdAt, Timestamp updatedAt);

    const UUID& id() const { return id_; }  // also the name of the item file, so it never changes
    ItemType type;
    std::string title;
    std::optional<std::string> username;
    std::vector<std::string> urls;       // as the user typed them
    std::vector<std::string> bundleIDs;  // linked applications
    std::vector<std::string> tags;
    std::optional<UUID> categoryID;  // the id of a `category` item
    bool favorite;
    Timestamp createdAt;
    Timestamp updatedAt;

    // The lower-case hosts of `urls`, in their order, duplicates kept. An entry without "://" is read as an https
    // address; an entry that does not parse or has no host is skipped. IPv6 hosts come without brackets.
    std::vector<std::string> hosts() const;
    // The address a website entry stands for: the entry itself when it holds "://", else "https://" and the entry.
    static std::string websiteAddress(std::string_view entry);
    // The lower-case host of a website entry's address; nullopt when the address does not parse or has no host.
    static std::optional<std::string> websiteHost(std::string_view entry);

    bool operator==(const ItemOverview& other) const;

    // "username" and "categoryID" are written only when present and may be absent or null when reading; every
    // other member is required. Decoding throws JSONCoding::Error and keeps the stored times as they are.
    JSONCoding::JSON toJSON() const;
    static ItemOverview fromJSON(const JSONCoding::JSON& json);

  private:
    UUID id_;
};

// Overwrites the overview's texts (title, user name, websites, linked applications, tags) with zeros, keeping their
// lengths, so that nothing of them stays in memory once it is dropped.
void wipe(ItemOverview& overview);

}  // namespace drovane

// Agrees with ==: equal overviews hash equally.
template <>
struct std::hash<drovane::ItemOverview> {
    size_t operator()(const drovane::ItemOverview& overview) const noexcept;
};
