/*
 * Builds the extension's list entry from an item overview; the category name comes from the
 * caller.
 */
#include "Bridge/BridgeItem.h"

namespace drovane {

BridgeItem::BridgeItem(const ItemOverview& overview, std::optional<std::string> category)
    : id(overview.id()),
      title(overview.title),
      username(overview.username),
      type(overview.type.rawValue()),
      favorite(overview.favorite),
      category(std::move(category)) {
    // The first host is kept when there is one; an item with no hosts leaves host unset.
    if (auto hosts = overview.hosts(); !hosts.empty()) host = std::move(hosts.front());
}

}  // namespace drovane
