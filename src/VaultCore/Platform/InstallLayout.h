#pragma once
// Where the running program's installation keeps its parts: an install folder holding bin/drovane,
// bin/drovane-host and share/drovane/ (the unpacked browser extension, the version file). Everything is found from
// the running executable (/proc/self/exe), so a moved or copied installation finds its own parts.
//
// Computed afresh on every call; nothing is created. Any thread.

#include <filesystem>
#include <optional>

namespace drovane::InstallLayout {

// The running program's executable, symbolic links resolved.
std::filesystem::path runningExecutable();

// drovane-host beside the running executable, symbolic links resolved when it exists.
std::filesystem::path hostExecutable();

// share/drovane of the installation the running executable belongs to (its folder's parent); nullopt when there
// is no such folder, as for a program run from a build tree.
std::optional<std::filesystem::path> resourcesDirectory();

}  // namespace drovane::InstallLayout
