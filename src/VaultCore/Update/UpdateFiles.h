#pragma once
// The updater's files in the cache folder (AppIdentity::cachesDirectory() in the program):
//   drovane-update-<UUID>.tar.xz   a download in progress or awaiting its checks, private to the user (0600)
//   Updates/Drovane-<version>.tar.xz   the one verified archive kept for installation (folder 0700)
// Downloads live beside "Updates" on the same file system, so keeping one is a rename. Callable from any thread;
// failures of the system are VaultError::io "<call>: <system error>".

#include <filesystem>
#include <string>

#include "Platform/FileDescriptor.h"
#include "Update/AppVersion.h"

namespace drovane::UpdateFiles {

// cacheFolder/Updates.
std::filesystem::path keptFolder(const std::filesystem::path& cacheFolder);
// "Drovane-" + version.description() + ".tar.xz".
std::string keptName(const AppVersion& version);

// Replaces the kept folder with a new empty one (mode 0700) and moves `file` into it under `name`; answers the new
// path. Any archive kept earlier is gone afterwards, also when the move then fails.
std::filesystem::path keep(const std::filesystem::path& file, const std::string& name,
                           const std::filesystem::path& cacheFolder);

struct DownloadFile {
    std::filesystem::path path;
    FileDescriptor descriptor;  // open for writing
};
// A new, empty file "drovane-update-<UUID>.tar.xz" in `cacheFolder` (made with mode 0700 when missing), created
// with mode 0600 where nothing existed before, so no other user can read or swap it.
DownloadFile createDownloadFile(const std::filesystem::path& cacheFolder);

// Deletes the downloads earlier runs left in `cacheFolder` (a run that ended mid-download leaves its file). Call it
// only while no download runs. Failures are ignored.
void removeLeftoverDownloads(const std::filesystem::path& cacheFolder);

}  // namespace drovane::UpdateFiles
