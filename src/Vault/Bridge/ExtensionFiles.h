#pragma once
// The installed copy of the unpacked browser extension. A browser keeps loading an unpacked extension from the folder
// it was first loaded from, so the user is shown a folder that stays put across updates and moves of the program:
// supportDirectory/extension, kept equal to the installation's share/drovane/extension.
//
// The application calls refresh() once at launch, after the native-messaging manifests. Nothing here fails or
// logs. Synchronous file work on the caller's thread.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Bytes.h"

namespace drovane::ExtensionFiles {

// Relative path (starting with "/") → the whole content of the regular file there.
using FileSet = std::map<std::string, Bytes>;

// The installation's resources folder followed by "extension"; nullopt when the program runs outside an
// installation (InstallLayout::resourcesDirectory). No file-system access beyond finding the installation.
std::optional<std::filesystem::path> bundledURL();
// AppIdentity::supportDirectory()/extension.
std::filesystem::path installedURL();

// Every regular file below `folder`, hidden ones included; folders and symbolic links are skipped, and so is a file
// that cannot be read. A missing or unreadable folder gives the empty set.
FileSet files(const std::filesystem::path& folder) noexcept;

// Replaces the installed copy with the bundled folder when their file sets differ, through the staging folder
// "extension.new" beside it (a leftover one is removed first, a failed one never stays). Does nothing when there is
// no bundled folder or the sets are equal. Never fails; a failure between removing the old copy and moving the new
// one into place leaves no copy until the next successful refresh.
void refresh() noexcept;
// The same between given folders.
void refresh(const std::optional<std::filesystem::path>& source, const std::filesystem::path& installed) noexcept;

}  // namespace drovane::ExtensionFiles
