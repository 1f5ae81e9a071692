#include "Update/FolderRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/FileDescriptor.h"

namespace drovane::FolderRemoval {

namespace {

using Identity = std::pair<dev_t, ino_t>;

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::optional<Identity> identityOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

std::optional<Identity> identityOf(int parent, const char* name) {
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// Opens the folder `name` in `parent`, once more after making it searchable for its owner when it was not.
int openFolder(int parent, const char* name) {
    int fd = ::openat(parent, name, folderFlags);
    if (fd < 0 && errno == EACCES && ::fchmodat(parent, name, 0700, 0) == 0) fd = ::openat(parent, name, folderFlags);
    return fd;
}

// Removes what it can of the folder's entries; answers the first subfolder left to empty (not removable yet, not
// given up, on the root's file system), or an empty string when none is.
std::string clearUntilSubfolder(int folder, dev_t device, const std::set<Identity>& givenUp) {
    const int listed = ::dup(folder);
    if (listed < 0) return {};
    DIR* stream = ::fdopendir(listed);
    if (!stream) {
        ::close(listed);
        return {};
    }
    std::string next;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0) continue;
        if (errno != EISDIR) continue;
        if (::unlinkat(folder, entry->d_name, AT_REMOVEDIR) == 0) continue;
        const auto identity = identityOf(folder, entry->d_name);
        if (!identity || identity->first != device || givenUp.contains(*identity)) continue;
        next = entry->d_name;
        break;
    }
    ::closedir(stream);
    return next;
}

}  // namespace

bool removeAll(const std::filesystem::path& path) noexcept {
    try {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
        if (!S_ISDIR(status.st_mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT;

        FileDescriptor folder(::open(path.c_str(), folderFlags));
        if (!folder.isOpen()) return false;
        const auto root = identityOf(folder.get());
        if (!root) return false;
        // Down to a folder without subfolders left to empty, then up through "..", removing each emptied folder from
        // its parent as the parent is listed again. Folders that stay non-empty are given up, so the walk ends.
        std::set<Identity> givenUp;
        size_t depth = 0;
        for (;;) {
            const std::string subfolder = clearUntilSubfolder(folder.get(), root->first, givenUp);
            if (!subfolder.empty()) {
                FileDescriptor child(openFolder(folder.get(), subfolder.c_str()));
                if (!child.isOpen()) {
                    if (const auto identity = identityOf(folder.get(), subfolder.c_str())) givenUp.insert(*identity);
                    continue;
                }
                folder = std::move(child);
                ++depth;
                continue;
            }
            if (depth == 0) break;
            // Whatever this folder still holds could not be removed; the parent's next listing removes the folder
            // itself when it is empty, and otherwise passes it by.
            if (const auto identity = identityOf(folder.get())) givenUp.insert(*identity);
            FileDescriptor parent(::openat(folder.get(), "..", folderFlags));
            if (!parent.isOpen()) return false;
            folder = std::move(parent);
            --depth;
        }
        folder.reset();
        return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
    } catch (...) {
        return false;  // out of memory for the names given up
    }
}

}  // namespace drovane::FolderRemoval
