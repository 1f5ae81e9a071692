#pragma once
// The copies of items that the sync state names as the last one both sides held, kept when a save replaces them on
// this computer: a sync that meets the item changed on both sides merges the two against that copy. They lie in the
// vault folder's "sync.base" folder under their Git blob identifiers, sealed as item files are (never in the clear),
// and are written before the save that replaces them. Named by their contents, a copy is found only when its bytes
// are the ones asked for, so a stop at any point leaves nothing that can be taken for another copy. Older versions of
// the program never read the folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Bytes.h"

namespace drovane::SyncBases {

inline const std::string folderName = "sync.base";

// Keeps `file`, whose Git blob identifier is `sha`, in `vault`'s folder of kept copies (mode 0700, made as needed)
// and flushes it to disk. Throws VaultError::io.
void keep(const std::filesystem::path& vault, ByteView file, const std::string& sha);

// The kept copy with Git blob identifier `sha`; nullopt when there is none, `sha` is not one, or the bytes found are
// not that copy's. Never throws.
std::optional<Bytes> find(const std::filesystem::path& vault, const std::string& sha);

// Removes every kept copy whose identifier `wanted` declines. Failures are ignored: a copy left over costs only space.
void keepOnly(const std::filesystem::path& vault, const std::function<bool(const std::string& sha)>& wanted);

}  // namespace drovane::SyncBases
