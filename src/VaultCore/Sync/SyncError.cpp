/*
 * Builds every SyncError case. The private constructor sets the kind and a fixed text. Each named
 * factory then sets the user-facing message, the payload text and, for remote and folder errors,
 * the status. Folder errors turn an errno into plain words through folderReason, which falls back
 * to strerror. Equality compares every field, the message included.
 */
#include "Sync/SyncError.h"

#include <cerrno>
#include <cstring>

namespace drovane {

namespace {
// Only unauthorized, notConfigured and missingToken get a text here. Every other kind starts with
// an empty message, which its factory below replaces before returning.
const char* fixedMessage(SyncError::Kind kind) {
    switch (kind) {
        case SyncError::Kind::unauthorized: return "The remote rejected the credentials. Sign in again.";
        case SyncError::Kind::notConfigured: return "No remote configured.";
        case SyncError::Kind::missingToken:
            return "No GitHub token is saved on this computer. Paste it in Settings \u2192 Sync.";
        default: return "";
    }
}

// Why a folder refused, in a person's words.
std::string folderReason(int systemError) {
    // Groups errnos that mean the same thing to a person: EACCES and EPERM both read "permission
    // denied", and ENOSPC and EDQUOT both read "the disk is full". Any other errno, EIO say, falls
    // through to the system's own strerror text.
    switch (systemError) {
        case EROFS:
            return "it is read-only";
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case ENOENT:
        case ENOTDIR:
            return "it is no longer there";
        default:
            return std::strerror(systemError);
    }
}
}  // namespace

// Every factory starts here. status_ stays 0 unless the factory sets it, as remote and the folder
// cases do.
SyncError::SyncError(Kind kind) : kind_(kind), message_(fixedMessage(kind)) {}

SyncError SyncError::conflict(std::string path) {
    SyncError e(Kind::conflict);
    // Only the last round's race reaches a person: the sync has ended, and the path names nothing they know.
    e.message_ =
        "The vault kept changing, on this computer or another, while the sync ran; it will try again at the "
        "next sync.";
    // The path is kept out of the message but kept in text_, so two conflicts on different paths
    // still compare unequal.
    e.text_ = std::move(path);
    return e;
}

SyncError SyncError::busy(std::string path) {
    SyncError e(Kind::busy);
    e.message_ = "Waiting for another device to finish writing " + path + ".";
    e.text_ = std::move(path);
    return e;
}

SyncError SyncError::folder(std::string folder, int systemError) {
    // Delegates with the translated reason. folder("/x", EROFS) reads "Cannot write to the sync
    // folder /x: it is read-only." and status() returns EROFS.
    return SyncError::folder(std::move(folder), systemError, folderReason(systemError));
}

SyncError SyncError::folder(std::string folder, int systemError, const std::string& reason) {
    SyncError e(Kind::folder);
    e.message_ = "Cannot write to the sync folder " + folder + ": " + reason + ".";
    e.status_ = systemError;
    e.text_ = std::move(folder);
    return e;
}

SyncError SyncError::unreadableFolder(std::string folder, int systemError) {
    // Shares Kind::folder with folder(), so the kind cannot tell a failed read from a failed
    // write; only the message's wording does.
    SyncError e(Kind::folder);
    e.message_ = "Cannot read the sync folder " + folder + ": " + folderReason(systemError) + ".";
    e.status_ = systemError;
    e.text_ = std::move(folder);
    return e;
}

SyncError SyncError::folderBusy(std::string folder) {
    SyncError e(Kind::folderBusy);
    e.message_ = "Another computer or program is writing to the sync folder " + folder + "; the sync will try again.";
    e.text_ = std::move(folder);
    return e;
}

SyncError SyncError::folderNotMounted(std::string folder, const std::string& mountPoint,
                                      const std::string& drivesFolder) {
    SyncError e(Kind::folderNotMounted);
    // When the folder is itself the mount point, the message names it once. Otherwise it names
    // both, e.g. "/mnt/nas/Vault is on /mnt/nas, a mount point".
    const std::string where = folder == mountPoint
                                  ? "The sync folder " + folder + " is a mount point"
                                  : "The sync folder " + folder + " is on " + mountPoint + ", a mount point";
    e.message_ = where +
                 " with nothing mounted on it: its drive or network share is not there. Nothing was uploaded. Mount "
                 "it, then sync again.";
    // A folder made by hand below /media is a drive's place all the same: the way out is another folder.
    if (!drivesFolder.empty())
        e.message_ += " Below " + drivesFolder +
                      ", only folders on a mounted drive are synced: to sync to this computer's own disk, choose a "
                      "folder outside " +
                      drivesFolder + ".";
    e.text_ = std::move(folder);
    return e;
}

SyncError SyncError::folderEmpty(std::string folder) {
    SyncError e(Kind::folderEmpty);
    e.message_ = "The sync folder " + folder +
                 " is empty, though this computer synced a vault there. If it is on a drive or network share, check "
                 "that it is mounted. Nothing was uploaded.";
    e.text_ = std::move(folder);
    return e;
}

SyncError SyncError::damagedManifestBesideNewerHeader() {
    // This case has no payload and status 0, so any two of it compare equal.
    SyncError e(Kind::damagedManifestBesideNewerHeader);
    e.message_ =
        "The vault's manifest on the remote is damaged, and the remote holds a newer header of the vault than this "
        "computer: the master password was most likely changed on another computer. Sync that computer first: it "
        "repairs the manifest. Then sync here again.";
    return e;
}

SyncError SyncError::damagedManifestWhileConnecting() {
    // Like the case above, it has no payload, so equality rests on the kind and the fixed message
    // alone.
    SyncError e(Kind::damagedManifestWhileConnecting);
    e.message_ =
        "The vault's manifest on the remote is damaged. Sync a computer that already holds this vault: it repairs the "
        "manifest. Then connect again.";
    return e;
}

SyncError SyncError::notFound(std::string what) {
    SyncError e(Kind::notFound);
    e.message_ = what + " is missing on the remote.";
    e.text_ = std::move(what);
    return e;
}

SyncError SyncError::network(std::string message) {
    SyncError e(Kind::network);
    e.message_ = "Network error: " + message;
    e.text_ = std::move(message);
    return e;
}

SyncError SyncError::remote(int status, std::string message) {
    SyncError e(Kind::remote);
    e.status_ = status;
    // remote(404, "Not Found") reads "Remote error 404: Not Found", while text() keeps only "Not
    // Found".
    e.message_ = "Remote error " + std::to_string(status) + ": " + message;
    e.text_ = std::move(message);
    return e;
}

bool SyncError::operator==(const SyncError& other) const {
    // message_ takes part in the comparison, so two folder errors with the same folder and errno
    // but different custom reasons are unequal.
    return kind_ == other.kind_ && status_ == other.status_ && text_ == other.text_ && message_ == other.message_;
}

}  // namespace drovane
