#pragma once
// The copies of items kept as candidates for a common copy (CommonCopy): the ones an item's file names and the one the
// sync state records, kept when a save replaces them on this computer, a merge answers them, or a pull takes or
// replaces them, so that a sync that meets the item changed on both sides merges the two against the last copy both
// held. They lie in the vault
// folder's "sync.base" folder, one folder per item (named by its UUID) holding its copies under their Git blob
// identifiers, sealed as item files are (never in the clear), and are written before the save that replaces them.
// Named by their contents, a copy is found only when its bytes are the ones asked for, so a stop at any point leaves
// nothing that can be taken for another copy. Older versions of the program kept the copies directly in "sync.base";
// those are still found, and go once no sync state or note names them. Older versions never read the folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "UUID.h"

namespace drovane::SyncBases {

inline const std::string folderName = "sync.base";

// Keeps `file`, an item file whose Git blob identifier is `sha`, among its item's kept copies (folders mode 0700, made
// as needed) and flushes it to disk. Throws VaultError::io, also for bytes with no item file header.
void keep(const std::filesystem::path& vault, ByteView file, const std::string& sha);

// The kept copy of item `id` with Git blob identifier `sha`; nullopt when there is none, `sha` is not one, or the
// bytes found are not that copy's. Never throws.
std::optional<Bytes> find(const std::filesystem::path& vault, const UUID& id, const std::string& sha);

// Removes every kept copy of item `id` whose identifier `wanted` declines, and the item's folder once empty, and what
// stopped writes left there. Failures are ignored: a copy left over costs only space until the next call.
void keepOnly(const std::filesystem::path& vault, const UUID& id,
              const std::function<bool(const std::string& sha)>& wanted);

// The same for the copies an older version kept directly in the folder.
void keepOnlyUnsorted(const std::filesystem::path& vault, const std::function<bool(const std::string& sha)>& wanted);

// The identifiers of the copies kept of item `id` in its folder. Never throws.
std::vector<std::string> copiesOf(const std::filesystem::path& vault, const UUID& id);

}  // namespace drovane::SyncBases
