#pragma once
// One item as the browser extension lists it ("match", "search", "save"). Never carries a secret. A plain value.

#include <optional>
#include <string>

#include "Model/ItemOverview.h"
#include "UUID.h"

namespace drovane {

struct BridgeItem {
    UUID id;
    std::string title;
    std::optional<std::string> username;
    std::optional<std::string> host;  // the first of the item's hosts; none when it has no usable address
    std::string type;                 // the ItemType's raw value
    bool favorite = false;
    std::optional<std::string> category;  // the category's name, looked up by the caller

    // Copies id, title, user name, first host, type and favourite flag from the overview.
    BridgeItem(const ItemOverview& overview, std::optional<std::string> category);
    BridgeItem() = default;

    bool operator==(const BridgeItem&) const = default;
};

}  // namespace drovane
