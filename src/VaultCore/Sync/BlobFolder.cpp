#include "Sync/BlobFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "Store/SafeFile.h"
#include "Sync/GitBlob.h"
#include "Sync/SyncError.h"

namespace drovane::BlobFolder {

std::filesystem::path file(const std::filesystem::path& root, const std::string& relative) {
    return std::filesystem::path(root.native() + "/" + relative);
}

void requireVersion(const std::optional<RemoteObject>& current, const std::optional<std::string>& ifMatch,
                    const std::string& path) {
    if (current.has_value() != ifMatch.has_value() || (current && current->etag != *ifMatch))
        throw SyncError::conflict(path);
}

std::optional<RemoteObject> object(const std::filesystem::path& file) {
    auto data = SafeFile::readRegular(file);
    if (!data) return std::nullopt;
    std::string etag = GitBlob::sha(*data);
    return RemoteObject{std::move(*data), std::move(etag)};
}

std::map<std::string, std::string> listing(const std::filesystem::path& folder, const std::string& prefix) {
    std::map<std::string, std::string> listed;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return listed;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        struct stat st {};
        if (::fstatat(::dirfd(directory), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        try {
            if (auto data = SafeFile::readRegular(folder / name)) listed[prefix + name] = GitBlob::sha(*data);
        } catch (const SyncError&) {
            // Oversized or swapped for something else meanwhile: not an object of ours.
        }
    }
    ::closedir(directory);
    return listed;
}

}  // namespace drovane::BlobFolder
