/*
 * Names, creates and moves the updater's files in the cache folder. createDownloadFile opens a
 * fresh private download file, keep moves a finished download into the Updates folder under
 * keptName, and removeLeftoverDownloads deletes stale downloads. The shared prefix and extension
 * make the cleanup match exactly the names createDownloadFile gives.
 */
#include "Update/UpdateFiles.h"

#include <fcntl.h>

#include <cstdio>
#include <system_error>

#include "AppIdentity.h"
#include "UUID.h"
#include "VaultError.h"

namespace drovane::UpdateFiles {

namespace {

constexpr std::string_view downloadPrefix = "drovane-update-";
constexpr std::string_view archiveExtension = ".tar.xz";

}  // namespace

std::filesystem::path keptFolder(const std::filesystem::path& cacheFolder) { return cacheFolder / "Updates"; }

std::string keptName(const AppVersion& version) {
    return "Drovane-" + version.description() + std::string(archiveExtension);
}

std::filesystem::path keep(const std::filesystem::path& file, const std::string& name,
                           const std::filesystem::path& cacheFolder) {
    const std::filesystem::path folder = keptFolder(cacheFolder);
    std::error_code ignored;
    // Clearing the folder first leaves the new archive as its only file; a failure to remove is
    // ignored here.
    std::filesystem::remove_all(folder, ignored);
    AppIdentity::ensureDirectory(folder);
    const std::filesystem::path kept = folder / name;
    if (std::rename(file.c_str(), kept.c_str()) != 0) throw VaultError::ioFromErrno("rename");
    return kept;
}

DownloadFile createDownloadFile(const std::filesystem::path& cacheFolder) {
    AppIdentity::ensureDirectory(cacheFolder);
    DownloadFile download;
    download.path =
        cacheFolder / (std::string(downloadPrefix) + UUID::random().uuidString() + std::string(archiveExtension));
    download.descriptor.reset(
        ::open(download.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!download.descriptor.isOpen()) throw VaultError::ioFromErrno("open");
    return download;
}

void removeLeftoverDownloads(const std::filesystem::path& cacheFolder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(cacheFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code ignored;
        if (name.starts_with(downloadPrefix) && name.ends_with(archiveExtension))
            std::filesystem::remove(entry->path(), ignored);
    }
}

}  // namespace drovane::UpdateFiles
