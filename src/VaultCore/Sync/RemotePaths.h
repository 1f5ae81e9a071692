#pragma once
// The names of the objects that make up a remote vault, and the pieces a store path splits into.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The "/"-separated pieces of a path in order, empty ones included ("a//b/" gives "a", "", "b", ""); views into
// `path`.
std::vector<std::string_view> pieces(std::string_view path);

// Whether a piece is "." or "..", which an HTTP layer or URL parser would resolve into another path.
bool isDotPiece(std::string_view piece);

}  // namespace drovane::RemotePaths
