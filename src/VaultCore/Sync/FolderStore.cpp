#include "Sync/FolderStore.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Store/AtomicFile.h"
#include "Sync/BlobFolder.h"
#include "Sync/GitBlob.h"
#include "Sync/LockFile.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

namespace drovane {

namespace {

// The root's lock file, held while the store changes a file.
LockFile lockRoot(const std::filesystem::path& root) {
    try {
        return LockFile(root / FolderStore::lockFileName);
    } catch (const LockFile::Failure& failure) {
        throw SyncError::network(std::string(failure.step()) + " " + FolderStore::lockFileName + ": " +
                                 std::strerror(failure.code().value()));
    }
}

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
    LockFile lock = lockRoot(root_);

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
    LockFile lock = lockRoot(root_);

    auto current = get(path);
    if (!current) return;
    if (ifMatch) BlobFolder::requireVersion(current, ifMatch, path);
    if (::unlink(fileOf(path).c_str()) != 0 && errno != ENOENT)
        throw SyncError::network("remove " + fileOf(path).filename().string() + ": " + std::strerror(errno));
}

}  // namespace drovane
