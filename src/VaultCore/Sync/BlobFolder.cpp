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

std::map<std::string, std::string> listing(const std::filesystem::path& folder, const std::string& prefix,
                                           BlobHashCache* hashes) {
    std::map<std::string, std::string> listed;
    std::map<std::string, std::pair<FileIdentity, std::string>> hashed;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return listed;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        struct stat st {};
        if (::fstatat(::dirfd(directory), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const FileIdentity before = FileIdentity::of(st);
        if (hashes) {
            if (auto sha = hashes->find(prefix + name, before)) {
                listed[prefix + name] = *sha;
                hashed[prefix + name] = {before, std::move(*sha)};
                continue;
            }
        }
        try {
            auto data = SafeFile::readRegular(folder / name);
            if (!data) continue;
            std::string sha = GitBlob::sha(*data);
            // The identifier belongs to the identity only when the file did not change while it was read.
            if (FileIdentity::of(folder / name) == before) hashed[prefix + name] = {before, sha};
            listed[prefix + name] = std::move(sha);
        } catch (const SyncError&) {
            // Oversized or swapped for something else meanwhile: not an object of ours.
        }
    }
    ::closedir(directory);
    if (hashes) hashes->replace(prefix, hashed);
    return listed;
}

}  // namespace drovane::BlobFolder
