#pragma once
// Small file helpers of the vault store: whole-file reads with the store's error texts, and folder listings.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Platform/FileDescriptor.h"

namespace drovane::VaultFiles {

// The whole file. Throws VaultError::io("read <name>: <system description>").
Bytes read(const std::filesystem::path& path, const std::string& name);
// The whole file, or nullopt when it does not exist; other failures as read().
std::optional<Bytes> readIfPresent(const std::filesystem::path& path, const std::string& name);
// The names in a folder, in listing order. Throws VaultError::io with the system's description.
std::vector<std::string> list(const std::filesystem::path& folder);

// A folder held open, so that reading many of its files does not resolve the folder's path for each one again.
// Throws VaultError::io with the system's description.
FileDescriptor openFolder(const std::filesystem::path& folder);
// The whole file `name` in a folder from openFolder; throws as read().
Bytes read(const FileDescriptor& folder, const std::string& name);
// The same into `data`, for a caller that tells failures apart: 0, or the errno that stopped the open or the read
// (ENOENT: not there).
int readInto(const FileDescriptor& folder, const std::string& name, Bytes& data);

}  // namespace drovane::VaultFiles
