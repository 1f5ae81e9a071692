#pragma once
// A folder of objects as the folder and Git stores keep them: one plain file per object, its ETag the Git blob
// identifier of the contents. Reads go through SafeFile, so a symbolic link or an oversized file is never followed.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Sync/BlobHashCache.h"
#include "Sync/RemoteStore.h"

namespace drovane::BlobFolder {

// `relative` below `root`, joined as text: a leading "/" in `relative` must not replace the root, as path's operator/
// would make it.
std::filesystem::path file(const std::filesystem::path& root, const std::string& relative);

// The compare-and-swap check of a write: throws SyncError::conflict(path) unless `current` is there with the ETag
// `ifMatch` names, or absent when `ifMatch` is nullopt.
void requireVersion(const std::optional<RemoteObject>& current, const std::optional<std::string>& ifMatch,
                    const std::string& path);

// The object in `file` with its blob identifier as ETag; nullopt when nothing is there. Throws what
// SafeFile::readRegular throws.
std::optional<RemoteObject> object(const std::filesystem::path& file);

// prefix + file name -> blob identifier, for the regular files directly in `folder` whose names do not start with
// ".". Symbolic links, folders and anything SafeFile refuses (oversized, or swapped meanwhile) are left out; a folder
// that is missing or cannot be opened lists as empty. With `hashes`, a file whose identity it remembers is not read
// again, and it is told what was hashed.
std::map<std::string, std::string> listing(const std::filesystem::path& folder, const std::string& prefix,
                                           BlobHashCache* hashes = nullptr);

}  // namespace drovane::BlobFolder
