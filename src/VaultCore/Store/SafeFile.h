#pragma once
// Reads a file from a folder that another party may control (a synced folder, a Git work tree): never through a
// symbolic link, never a device, pipe, socket or folder, and never more than 32 MiB.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "Bytes.h"

namespace drovane::SafeFile {

inline constexpr uint64_t maximumSize = 33554432;  // 32 MiB

// The bytes of the plain regular file at `path`, or nullopt when nothing is there (or it vanished meanwhile).
// Throws SyncError:
// - remote(0, "<name> is not a plain file of a sensible size; refusing to read it.") for a symbolic link, folder,
//   pipe, socket, device or a file over maximumSize, including one swapped in between the check and the read;
//   such a file is refused without reading a byte of it;
// - network("<name>: <system error text>") when the entry cannot be examined or read.
// Thread-safe; keeps no state.
// Objects are read once per sync, so by default their pages leave the page cache after the read; a file read again
// and again (a cache of the store's own) keeps them.
enum class Caching { drop, keep };
std::optional<Bytes> readRegular(const std::filesystem::path& path, Caching caching = Caching::drop);

}  // namespace drovane::SafeFile
