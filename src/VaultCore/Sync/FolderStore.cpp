#include "Sync/FolderStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "AppIdentity.h"
#include "Crypto/Hash.h"
#include "Store/AtomicFile.h"
#include "Sync/BlobFolder.h"
#include "Sync/GitBlob.h"
#include "Sync/LockFile.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "UUID.h"
#include "VaultError.h"

namespace drovane {

namespace {

// A write of the store that the local folder refused, told as the folder's (its name and the reason), not as a
// transport's: a read-only or full disk is for the person to mend there.
SyncError refusedWrite(const std::filesystem::path& root, int systemError) {
    return SyncError::folder(root.native(), systemError);
}

// The system error a failed file operation names at its end ("open .x.tmp: Read-only file system"), or EIO when it
// names none: the reason is told as the folder's, never with the file inside it.
int systemErrorNamed(std::string_view text) {
    constexpr int lastSystemError = 133;  // EHWPOISON, the highest Linux has
    for (int systemError = 1; systemError <= lastSystemError; ++systemError) {
        const std::string ending = std::string(": ") + std::strerror(systemError);
        if (text.ends_with(ending)) return systemError;
    }
    return EIO;
}

// A file or folder of the store that the system would not read, told as the root's: the person mends the folder
// (its permissions, the drive it is on), and the file in it means nothing to them.
SyncError unreadable(const std::filesystem::path& root, const SyncError& error) {
    if (error.kind() != SyncError::Kind::network) return error;  // a refusal of what was found there, say
    return SyncError::unreadableFolder(root.native(), systemErrorNamed(error.text()));
}

// Throws unless `folder` can be listed or is not there (a folder still to be made lists as empty).
void requireListable(const std::filesystem::path& folder, const std::filesystem::path& root) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != ENOENT && errno != ENOTDIR) throw SyncError::unreadableFolder(root.native(), errno);
}

// The root's lock file, held while the store changes a file. A writer that keeps it past `patience` has stopped in
// the middle of its write, or hangs: this round gives up on it rather than stop with it, as it does at a cancel.
LockFile lockRoot(const std::filesystem::path& root, std::chrono::milliseconds patience, LockWait* cancel) {
    try {
        return LockFile(root / FolderStore::lockFileName, patience, cancel);
    } catch (const LockFile::StillHeld&) {
        throw SyncError::folderBusy(root.native());
    } catch (const LockFile::Failure& failure) {
        throw refusedWrite(root, failure.code().value());
    }
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// Creates `folder` and its missing parents for the owner only: they hold the vault's files. A failure is told as
// `root`'s.
void createFolders(const std::filesystem::path& folder, const std::filesystem::path& root) {
    std::error_code ignored;
    if (folder.empty() || std::filesystem::is_directory(folder, ignored)) return;
    createFolders(folder.parent_path(), root);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw refusedWrite(root, errno);
}

// A name for a verification's own file or folder: hidden, so that listings skip it, and never one the store uses.
std::filesystem::path probeIn(const std::filesystem::path& folder) {
    return folder / (".drovane-probe-" + UUID::random().uuidString());
}

// Writes a block of bytes to `fd` and has the disk take them. A full disk (or a used-up quota) may still take a new
// empty file, and may take the bytes into the cache and refuse them only when they go to the disk. Returns 0, or the
// errno of the step that failed.
int writeAndSync(int fd) {
    constexpr size_t probeBytes = 1024;  // about what the first sync's vault header needs
    const char block[probeBytes] = {};
    for (size_t written = 0; written < probeBytes;) {
        const ssize_t n = ::write(fd, block + written, probeBytes - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        written += size_t(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Creates a file in `folder`, takes an advisory lock on it and writes to it, as a write of the store does, then
// removes it again. Returns 0, or the errno of the step that failed.
int tryFileAndLock(const std::filesystem::path& folder) {
    const std::filesystem::path probe = probeIn(folder);
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (!error) error = writeAndSync(fd);
    ::unlink(probe.c_str());
    ::close(fd);
    return error;
}

// The root's own lock file, when one is there: a writer must open it, and may have to wait for another's lock, but
// must be able to take one. Returns 0, or the errno that stops it.
int tryLockFile(const std::filesystem::path& root) {
    const int fd = ::open((root / FolderStore::lockFileName).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    const int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno == EWOULDBLOCK ? 0 : errno;
    ::close(fd);
    return error;
}

// Why a root cannot be made in `parent`, the nearest folder above it that exists.
std::string cannotBeMade(const std::filesystem::path& parent, int systemError) {
    const std::string where = "it cannot be made in " + parent.native();
    switch (systemError) {
        case EROFS:
            return "it cannot be made: " + parent.native() + " is read-only";
        case EACCES:
        case EPERM:
            return where + ": permission denied";
        case ENOSPC:
        case EDQUOT:
            return where + ": the disk is full";
        case ENOENT:  // a folder that takes no new entries, such as /proc
            return where;
        default:
            return where + ": " + std::strerror(systemError);
    }
}

}  // namespace

// A symbolic link in place of a folder below the root (items/, say) would have the store read and write elsewhere.
void FolderStore::refuseLinks(const std::string& path) const {
    std::filesystem::path folder = root_;
    size_t start = 0;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        if (slash > start) {
            folder /= path.substr(start, slash - start);
            struct stat st {};
            if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                throw SyncError::remote(0, folder.filename().string() + " is a symbolic link; refusing to use it.");
        }
        start = slash + 1;
    }
}

FolderStore::FolderStore(std::filesystem::path root, std::optional<std::filesystem::path> hashCacheFile,
                         std::chrono::milliseconds lockPatience)
    : root_(std::move(root)), lockPatience_(lockPatience), hashes_(std::move(hashCacheFile)) {}

std::filesystem::path FolderStore::defaultHashCacheFile(const std::filesystem::path& root) {
    Bytes digest = Hash::sha256(asBytes(std::filesystem::absolute(root).lexically_normal().native()));
    digest.resize(8);
    return AppIdentity::cachesDirectory() / "folder-hashes" / hexEncode(digest);
}

std::filesystem::path FolderStore::fileOf(const std::string& path) const { return BlobFolder::file(root_, path); }

// A crash between writing a temporary file and renaming it leaves the temporary behind. One that no writer on this
// machine holds may still be another machine's write on its way through a syncing service: only older ones go.
void FolderStore::removeLeftovers() {
    if (!isFolder(root_)) return;
    AtomicFile::removeStaleTemporaries(root_, foreignWriteAge);
    AtomicFile::removeStaleTemporaries(root_ / RemotePaths::itemsPrefix, foreignWriteAge);
}

std::string FolderStore::displayName() const {
    std::string text = root_.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return "Folder " + std::filesystem::path(text).filename().string();
}

void FolderStore::refuseUnmounted() const {
    std::call_once(placesFound_, [&] { drivePlaces_ = mounts_->drivePlacesOf(root_); });
    if (const std::optional<MountTable::DrivePlace> missing = mounts_->unmountedPlaceOf(drivePlaces_))
        throw SyncError::folderNotMounted(root_.native(), missing->place.native(), drivePlaces_.drivesFolder.native());
}

FolderStore::Contents FolderStore::contents() const {
    DIR* folder = ::opendir(root_.c_str());
    if (!folder) return errno == ENOENT || errno == ENOTDIR ? Contents::gone : Contents::files;
    Contents found = Contents::empty;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') {
            found = Contents::files;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

std::optional<RemoteObject> FolderStore::get(const std::string& path) {
    refuseUnmounted();
    refuseLinks(path);
    try {
        return BlobFolder::object(fileOf(path));
    } catch (const SyncError& error) {
        throw unreadable(root_, error);
    }
}

std::string FolderStore::put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) {
    refuseUnmounted();
    // Replacing needs an existing file, so a missing root is a conflict; only a create may make the root.
    if (ifMatch && !isFolder(root_)) throw SyncError::conflict(path);
    refuseLinks(path);
    if (!ifMatch) createFolders(root_, root_);
    LockFile lock = lockRoot(root_, lockPatience_, cancel_.get());

    BlobFolder::requireVersion(get(path), ifMatch, path);

    const std::filesystem::path file = fileOf(path);
    createFolders(file.parent_path(), root_);
    std::call_once(cleaned_, [&] { removeLeftovers(); });
    try {
        if (ifMatch) {
            AtomicFile::write(data, file);
        } else if (!AtomicFile::create(data, file)) {
            // Something not taking our lock (a syncing service) put a file there meanwhile.
            throw SyncError::conflict(path);
        }
    } catch (const VaultError& e) {
        throw refusedWrite(root_, systemErrorNamed(e.what()));
    }
    return GitBlob::sha(data);
}

std::map<std::string, std::string> FolderStore::list(const std::string& prefix) {
    refuseUnmounted();
    refuseLinks(prefix);
    // Every round lists once: an upload killed midway, here or on a computer whose files a syncing service brings,
    // goes at the first round after it has grown old, however long this store lives.
    removeLeftovers();
    // A folder it may not read would list as empty, as if every object had gone.
    requireListable(fileOf(prefix), root_);
    std::lock_guard guard(hashesMutex_);
    auto listed = BlobFolder::listing(fileOf(prefix), prefix, &hashes_);
    hashes_.save();
    return listed;
}

void FolderStore::verify() const {
    refuseUnmounted();
    const std::string named = root_.native();
    // The root, or the nearest folder above it that exists.
    std::filesystem::path existing = root_;
    bool rootExists = true;
    struct stat st {};
    while (::stat(existing.c_str(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) throw SyncError::folder(named, error);
        std::filesystem::path parent = existing.parent_path();
        if (parent.empty()) parent = ".";
        if (parent == existing) throw SyncError::folder(named, error);
        existing = std::move(parent);
        rootExists = false;
    }
    if (!S_ISDIR(st.st_mode)) {
        throw SyncError::folder(
            named, ENOTDIR,
            rootExists ? std::string("it is a file, not a folder") : existing.native() + " is a file, not a folder");
    }
    if (rootExists) {
        if (const int error = tryFileAndLock(root_)) throw SyncError::folder(named, error);
        if (const int error = tryLockFile(root_)) throw SyncError::folder(named, error);
        return;
    }
    // The first write makes the missing folders, then writes and locks a file in the innermost one.
    const std::filesystem::path folder = probeIn(existing);
    if (::mkdir(folder.c_str(), 0700) != 0) {
        const int error = errno;
        throw SyncError::folder(named, error, cannotBeMade(existing, error));
    }
    const int error = tryFileAndLock(folder);
    ::rmdir(folder.c_str());
    if (error) throw SyncError::folder(named, error, cannotBeMade(existing, error));
}

bool FolderStore::awaitWriters(const std::filesystem::path& root, LockWait& wait) {
    return wait.untilFree(root / lockFileName);
}

void FolderStore::remove(const std::string& path, const std::optional<std::string>& ifMatch) {
    refuseUnmounted();
    // Nothing there needs no lock: a folder where none can be taken (read-only, say) still removes nothing.
    if (!isFolder(root_) || !get(path)) return;
    LockFile lock = lockRoot(root_, lockPatience_, cancel_.get());

    auto current = get(path);
    if (!current) return;
    if (ifMatch) BlobFolder::requireVersion(current, ifMatch, path);
    if (::unlink(fileOf(path).c_str()) != 0 && errno != ENOENT) throw refusedWrite(root_, errno);
}

}  // namespace drovane
