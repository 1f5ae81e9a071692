#include "Update/Installer.h"

#include <system_error>

#include "AppIdentity.h"
#include "Platform/FileSnapshot.h"
#include "UUID.h"
#include "Update/FolderRemoval.h"
#include "Update/ReleaseArchive.h"
#include "Update/UpdateError.h"
#include "Update/UpdateFeed.h"
#include "Update/UpdateVerification.h"
#include "VaultError.h"

namespace drovane::Installer {

namespace fs = std::filesystem;

namespace {

// The staged folder takes the installed folder's permission bits (never special ones), open to its owner.
void copyPermissions(const fs::path& from, const fs::path& to) {
    constexpr fs::perms bits = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
    std::error_code error;
    const fs::perms mode = fs::status(from, error).permissions();
    if (!error) fs::permissions(to, (mode & bits) | fs::perms::owner_all, error);
    if (error) throw VaultError::io("chmod: " + error.message());
}

// The installation's menu entry names its own bin/drovane, which is where the staged version will be once swapped:
// it goes along (a release leaves it out, as it cannot know where it will be installed).
void carryMenuEntry(const InstallLayout& from, const InstallLayout& to) {
    std::error_code error;
    if (fs::symlink_status(from.menuEntryFile(), error).type() != fs::file_type::regular) return;
    fs::create_directories(to.menuEntryFile().parent_path(), error);
    if (!error) fs::copy_file(from.menuEntryFile(), to.menuEntryFile(), fs::copy_options::overwrite_existing, error);
    if (error) throw VaultError::io("cannot copy the menu entry: " + error.message());
}

void checkContents(const InstallLayout& staged, const std::string& expectedVersion) {
    std::error_code error;
    if (fs::symlink_status(staged.applicationExecutable(), error).type() != fs::file_type::regular)
        throw UpdateError::installFailed("The update does not contain Drovane.");
    const auto bundle = staged.bundle();
    if (!bundle || bundle->identifier != AppIdentity::bundleID || bundle->version != expectedVersion)
        throw UpdateError::installFailed("The update is not the expected version of Drovane.");
}

}  // namespace

fs::path stage(const fs::path& archive, std::string_view verifiedDigest, const InstallLayout& installation,
               const std::string& expectedVersion) {
    // One copy of our own: the bytes unpacked are the bytes hashed, whatever happens to the file meanwhile.
    const FileSnapshot bytes(archive, static_cast<size_t>(UpdateFeed::maxDownloadBytes));
    if (UpdateVerification::sha256(bytes.bytes()) != verifiedDigest) throw UpdateError::badSignature();
    const fs::path staged = installation.folder().parent_path() / (".Drovane-update-" + UUID::random().uuidString());
    ReleaseArchive::unpack(bytes.bytes(), staged);
    try {
        checkContents(InstallLayout(staged), expectedVersion);
        copyPermissions(installation.folder(), staged);
        carryMenuEntry(installation, InstallLayout(staged));
    } catch (...) {
        FolderRemoval::removeAll(staged);
        throw;
    }
    return staged;
}

}  // namespace drovane::Installer
