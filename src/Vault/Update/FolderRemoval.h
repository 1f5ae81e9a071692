#pragma once
// Removing a folder tree of any depth. std::filesystem::remove_all holds a descriptor for every level it walks down
// and gives up when they run out, so a tree a few thousand levels deep (a hostile release archive could make one)
// would stay forever; this walk holds two descriptors at most, whatever the depth. Blocking; any thread.

#include <filesystem>

namespace drovane::FolderRemoval {

// Removes `path` and everything below it, never following a symbolic link and never leaving its file system (a
// folder mounted below stays, with the folders above it). Answers true when `path` is gone (or was never there);
// false when something could not be removed, having removed all it could.
bool removeAll(const std::filesystem::path& path) noexcept;

}  // namespace drovane::FolderRemoval
