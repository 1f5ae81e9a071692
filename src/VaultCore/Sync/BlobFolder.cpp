/*
 * Reads objects from a folder, checks the ETag a write expects, and lists a folder's regular files
 * as name to Git blob identifier. Listing first collects each file's name and identity with
 * fstatat, without following links, then sorts them by name. For each file it asks the
 * BlobHashCache, and reads and hashes the file through SafeFile only when the cache has nothing
 * for that identity. At the end it hands the cache every entry whose identity was confirmed, which
 * replaces all it held under the prefix.
 */
#include "Sync/BlobFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "Store/SafeFile.h"
#include "Sync/GitBlob.h"
#include "Sync/SyncError.h"

namespace drovane::BlobFolder {

std::filesystem::path file(const std::filesystem::path& root, const std::string& relative) {
    // Joined as text, so root "/r" with relative "/a" gives "/r//a" and not "/a".
    return std::filesystem::path(root.native() + "/" + relative);
}

void requireVersion(const std::optional<RemoteObject>& current, const std::optional<std::string>& ifMatch,
                    const std::string& path) {
    // Absent on both sides, or present with equal ETags, passes. Example: a file already there
    // while ifMatch is nullopt (a create) differs in has_value and so is a conflict.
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
    std::vector<std::pair<std::string, FileIdentity>> files;  // name, identity when listed
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return listed;
    while (const dirent* entry = ::readdir(directory)) {
        // A leading "." also skips "." and "..", along with hidden temporaries and probe files.
        if (entry->d_name[0] == '\0' || entry->d_name[0] == '.') continue;
        struct stat st {};
        // With AT_SYMLINK_NOFOLLOW a link is reported as a link, so it fails S_ISREG and is
        // skipped.
        if (::fstatat(::dirfd(directory), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.emplace_back(entry->d_name, FileIdentity::of(st));
    }
    ::closedir(directory);
    // In name order, the order of the listing and of the cache, so that neither is searched.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<BlobHashCache::Entry> hashed;
    hashed.reserve(files.size());
    for (const auto& [name, before] : files) {
        std::string key = prefix + name;
        // A hit means the remembered identity equals the one just listed, so the identifier can be
        // remembered again as it is.
        std::optional<std::string> sha = hashes ? hashes->find(key, before) : std::nullopt;
        bool sameIdentity = sha.has_value();
        if (!sha) {
            try {
                auto data = SafeFile::readRegular(folder / name);
                if (!data) continue;
                sha = GitBlob::sha(*data);
                // The identifier belongs to the identity only when the file did not change since it was listed.
                sameIdentity = FileIdentity::of(folder / name) == before;
            } catch (const SyncError&) {
                continue;  // oversized or swapped for something else meanwhile: not an object of ours
            }
        }
        // Keys share the prefix and arrive sorted, so hinting at the end inserts without a search.
        listed.emplace_hint(listed.end(), key, *sha);
        if (sameIdentity) hashed.emplace_back(std::move(key), std::pair(before, std::move(*sha)));
    }
    // Files skipped above are left out of `hashed`, so the cache forgets them as well.
    if (hashes) hashes->replace(prefix, std::move(hashed));
    return listed;
}

}  // namespace drovane::BlobFolder
