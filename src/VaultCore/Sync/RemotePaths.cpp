#include "Sync/RemotePaths.h"

namespace drovane::RemotePaths {

std::string item(const UUID& id) { return itemsPrefix + id.uuidString() + itemSuffix; }

std::optional<UUID> itemID(std::string_view path) {
    if (!path.starts_with(itemsPrefix) || !path.ends_with(itemSuffix)) return std::nullopt;
    if (path.size() < itemsPrefix.size() + itemSuffix.size()) return std::nullopt;
    return UUID::parse(path.substr(itemsPrefix.size(), path.size() - itemsPrefix.size() - itemSuffix.size()));
}

}  // namespace drovane::RemotePaths
