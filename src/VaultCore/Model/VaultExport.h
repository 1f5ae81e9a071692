#pragma once
// The plain-JSON export: every given item, secrets included, as one readable, unencrypted UTF-8 document that a
// user can take elsewhere. It only produces bytes; choosing the items, confirming and writing the file (mode 0600)
// belong to the caller. Unlike the vault's own files the document is pretty-printed (one member per line, keys
// sorted in every object, "/" written plainly) with times as ISO 8601 UTC text to the whole second.
//
// Every buffer that holds a piece of the document (the entries, the growing text) is wiped before it is freed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Bytes.h"
#include "Crypto/WipingAllocator.h"
#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "Model/ItemType.h"
#include "Model/JSONCoding.h"
#include "Model/Timestamp.h"
#include "UUID.h"

namespace drovane::VaultExport {

// One exported item. Its linked applications, identifier, category identifier and secret history stay behind.
// Its texts are wiped when it is destroyed.
struct Entry {
    ItemType type;
    std::string title;
    std::optional<std::string> username = std::nullopt;  // left out of the JSON when none
    std::vector<std::string> urls = {};
    std::vector<std::string> tags = {};
    std::optional<std::string> category = std::nullopt;  // the category's name; left out when none
    bool favorite = false;
    Timestamp createdAt = 0;
    Timestamp updatedAt = 0;
    std::map<std::string, std::string> fields = {};  // the detail fields that have a value

    ~Entry();
    bool operator==(const Entry&) const = default;

    JSONCoding::JSON toJSON() const;
    // "username" and "category" may be missing; every other member is required. Throws JSONCoding::Error.
    static Entry fromJSON(const JSONCoding::JSON& json);
};

// The whole document.
struct File {
    std::string format = "drovane-export";
    int64_t version = 1;
    std::string workspace;
    Timestamp exportedAt = 0;
    std::vector<Entry> items = {};

    bool operator==(const File&) const = default;

    JSONCoding::JSON toJSON() const;
    // Every member is required. Throws JSONCoding::Error.
    static File fromJSON(const JSONCoding::JSON& json);
};

// The entry of one item: the overview's fields, the category's name when `categories` holds the overview's
// category identifier (an unknown one is no error), and the detail fields whose value is not the empty string.
Entry entry(const ItemOverview& overview, const ItemDetails& details, const std::map<UUID, std::string>& categories);

// The encoded document for the items in the given order, exported at `now`: the text File::toJSON() would dump,
// written without building the tree. Throws JSONCoding::Error only when encoding fails: a text that is not UTF-8,
// or a time too far from 1970 to be written.
WipingBytes json(const std::string& workspace, const std::vector<std::pair<ItemOverview, ItemDetails>>& items,
           const std::map<UUID, std::string>& categories, Timestamp now);

// RFC 3339 date-time in UTC with whole seconds (the fraction is cut), e.g. "2025-03-01T09:30:00Z"; and back.
std::string iso8601(Timestamp time);
std::optional<Timestamp> parseISO8601(std::string_view text);

}  // namespace drovane::VaultExport
