#pragma once
// The names of the objects that make up a remote vault.

#include <optional>
#include <string>
#include <string_view>

#include "UUID.h"

namespace drovane::RemotePaths {

inline const std::string header = "vault.vhdr";
inline const std::string manifest = "manifest.vman";
inline const std::string itemsPrefix = "items/";
inline const std::string itemSuffix = ".vitem";

// "items/" + the UUID's canonical upper-case text + ".vitem": always 48 characters.
std::string item(const UUID& id);

// The item a path names: only "items/" + a hyphenated UUID (either case) + ".vitem", and nothing else. Probe
// objects, deeper paths and any other name give nullopt, so a name from a listing never reaches a file system
// unless it is exactly an item path.
std::optional<UUID> itemID(std::string_view path);

}  // namespace drovane::RemotePaths
