#include "Store/SyncBases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "Model/ItemFileHeader.h"
#include "Store/AtomicFile.h"
#include "Store/VaultFiles.h"
#include "Sync/GitBlob.h"
#include "VaultError.h"

namespace drovane::SyncBases {

namespace fs = std::filesystem;

namespace {

// A Git blob identifier as GitBlob::sha writes it; nothing else may become a file name (the sync state that names
// the copies is a file anybody with access to the folder can change).
bool isIdentifier(const std::string& sha) {
    return sha.size() == 40 &&
           std::all_of(sha.begin(), sha.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Makes `folder` (mode 0700) when it is missing, flushing `parent`, which now names it.
void makeFolder(const fs::path& folder, const fs::path& parent, const std::string& name) {
    if (::mkdir(folder.c_str(), 0700) == 0)
        AtomicFile::syncFolder(parent);
    else if (errno != EEXIST)
        throw VaultError::ioFromErrno("mkdir " + name);
}

fs::path itemFolder(const fs::path& vault, const UUID& id) { return vault / folderName / id.uuidString(); }

std::optional<Bytes> readCopy(const fs::path& file, const std::string& sha) {
    try {
        std::optional<Bytes> kept = VaultFiles::readIfPresent(file, folderName);
        if (!kept || GitBlob::sha(*kept) != sha) return std::nullopt;
        return kept;
    } catch (const VaultError&) {
        return std::nullopt;
    }
}

// Removes the copies in `folder` that `wanted` declines; temporary files of writes in progress are AtomicFile's.
void removeUnwanted(const fs::path& folder, const std::function<bool(const std::string& sha)>& wanted) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isIdentifier(name) || wanted(name)) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

}  // namespace

void keep(const fs::path& vault, ByteView file, const std::string& sha) {
    if (!isIdentifier(sha)) throw VaultError::io("sync.base: not a copy identifier");
    const UUID id = ItemFileHeader::decode(file).id();
    makeFolder(vault / folderName, vault, folderName);
    const fs::path folder = itemFolder(vault, id);
    makeFolder(folder, vault / folderName, folderName + "/" + id.uuidString());
    AtomicFile::write(file, folder / sha);
}

std::optional<Bytes> find(const fs::path& vault, const UUID& id, const std::string& sha) {
    if (!isIdentifier(sha)) return std::nullopt;
    if (std::optional<Bytes> kept = readCopy(itemFolder(vault, id) / sha, sha)) return kept;
    return readCopy(vault / folderName / sha, sha);
}

void keepOnly(const fs::path& vault, const UUID& id, const std::function<bool(const std::string& sha)>& wanted) {
    const fs::path folder = itemFolder(vault, id);
    // Only this computer writes here, and its writers hold their temporary files locked.
    AtomicFile::removeStaleTemporaries(folder, std::chrono::seconds(0));
    removeUnwanted(folder, wanted);
    ::rmdir(folder.c_str());  // only when empty
}

void keepOnlyUnsorted(const fs::path& vault, const std::function<bool(const std::string& sha)>& wanted) {
    removeUnwanted(vault / folderName, wanted);
}

std::vector<std::string> copiesOf(const fs::path& vault, const UUID& id) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(itemFolder(vault, id), error), end; !error && it != end; it.increment(error))
        if (std::string name = it->path().filename().string(); isIdentifier(name)) found.push_back(std::move(name));
    std::sort(found.begin(), found.end());  // the listing's order is the file system's
    return found;
}

}  // namespace drovane::SyncBases
