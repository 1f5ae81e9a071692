#include "Sync/FolderStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Store/AtomicFile.h"
#include "Sync/BlobFolder.h"
#include "Sync/GitBlob.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

namespace drovane {

namespace {

// An exclusive flock on the root's lock file, held from construction to destruction. flock locks belong to the
// open file description, so two threads of one process exclude each other just as two processes do.
class RootLock {
  public:
    explicit RootLock(const std::filesystem::path& root) {
        const std::filesystem::path file = root / FolderStore::lockFileName;
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0)
            throw SyncError::network(std::string("open ") + FolderStore::lockFileName + ": " + std::strerror(errno));
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd_);
            throw SyncError::network(std::string("lock ") + FolderStore::lockFileName + ": " + std::strerror(error));
        }
    }
    ~RootLock() { ::close(fd_); }
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;

  private:
    int fd_ = -1;
};

bool isFolder(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

void createFolders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw SyncError::network("create folder " + folder.filename().string() + ": " + error.message());
}

}  // namespace

FolderStore::FolderStore(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path FolderStore::fileOf(const std::string& path) const { return BlobFolder::file(root_, path); }

std::string FolderStore::displayName() const {
    std::string text = root_.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return "Folder " + std::filesystem::path(text).filename().string();
}

std::optional<RemoteObject> FolderStore::get(const std::string& path) { return BlobFolder::object(fileOf(path)); }

std::string FolderStore::put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) {
    // Replacing needs an existing file, so a missing root is a conflict; only a create may make the root.
    if (ifMatch && !isFolder(root_)) throw SyncError::conflict(path);
    if (!ifMatch) createFolders(root_);
    RootLock lock(root_);

    BlobFolder::requireVersion(get(path), ifMatch, path);

    const std::filesystem::path file = fileOf(path);
    createFolders(file.parent_path());
    try {
        if (ifMatch) {
            AtomicFile::write(data, file);
        } else if (!AtomicFile::create(data, file)) {
            // Something not taking our lock (a syncing service) put a file there meanwhile.
            throw SyncError::conflict(path);
        }
    } catch (const VaultError& e) {
        throw SyncError::network(e.what());
    }
    return GitBlob::sha(data);
}

std::map<std::string, std::string> FolderStore::list(const std::string& prefix) {
    return BlobFolder::listing(fileOf(prefix), prefix);
}

void FolderStore::remove(const std::string& path, const std::optional<std::string>& ifMatch) {
    if (!isFolder(root_)) return;  // nothing can be there
    RootLock lock(root_);

    auto current = get(path);
    if (!current) return;
    if (ifMatch) BlobFolder::requireVersion(current, ifMatch, path);
    if (::unlink(fileOf(path).c_str()) != 0 && errno != ENOENT)
        throw SyncError::network("remove " + fileOf(path).filename().string() + ": " + std::strerror(errno));
}

}  // namespace drovane
