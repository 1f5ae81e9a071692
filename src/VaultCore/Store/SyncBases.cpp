#include "Store/SyncBases.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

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

}  // namespace

void keep(const fs::path& vault, ByteView file, const std::string& sha) {
    if (!isIdentifier(sha)) throw VaultError::io("sync.base: not a copy identifier");
    const fs::path folder = vault / folderName;
    if (::mkdir(folder.c_str(), 0700) == 0)
        AtomicFile::syncFolder(vault);
    else if (errno != EEXIST)
        throw VaultError::ioFromErrno("mkdir " + folderName);
    AtomicFile::write(file, folder / sha);
}

std::optional<Bytes> find(const fs::path& vault, const std::string& sha) {
    if (!isIdentifier(sha)) return std::nullopt;
    try {
        std::optional<Bytes> kept = VaultFiles::readIfPresent(vault / folderName / sha, folderName);
        if (!kept || GitBlob::sha(*kept) != sha) return std::nullopt;
        return kept;
    } catch (const VaultError&) {
        return std::nullopt;
    }
}

void keepOnly(const fs::path& vault, const std::function<bool(const std::string& sha)>& wanted) {
    std::error_code error;
    for (fs::directory_iterator it(vault / folderName, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Temporary files of writes in progress are AtomicFile's to clear.
        if (!isIdentifier(name) || wanted(name)) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

}  // namespace drovane::SyncBases
