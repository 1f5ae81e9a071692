#pragma once
// The error type of the sync engine and of every remote store. Each case has a fixed English text (what()) that
// the application shows when it has no words of its own for the failure.

#include <exception>
#include <string>

namespace drovane {

class SyncError : public std::exception {
public:
    enum class Kind {
        conflict,       // a compare-and-swap was lost; text() is the path (the description names none)
        notFound,       // something the caller needs is missing; text() names it
        network,        // transport failure, or a local file or tool the store relies on failed; text() says what
        remote,         // the remote answered with an error or something unusable; status() and text()
        unauthorized,   // the remote refused the credentials
        notConfigured,  // the store's configuration is incomplete
        missingToken,   // the credential the configured remote needs is not saved here
        busy,           // another device holds a write lock on text() for a moment; try again soon
        folder,         // the local folder text() the store keeps its objects in refused a write or a read;
                        // status() is the errno
        folderBusy,     // another computer or program kept the folder text()'s write lock past the store's patience
        // The folder text() lies on a place for a drive or share with nothing mounted on it.
        folderNotMounted,
        // The folder text() holds nothing, though this computer synced a vault there.
        folderEmpty,
        // The remote manifest is damaged beside a newer header of the vault than this computer holds, which only a
        // manifest could vouch for: the computer holding that header puts the manifest back.
        damagedManifestBesideNewerHeader,
        // A computer connecting to a vault whose remote manifest is damaged: it holds nothing to put back.
        damagedManifestWhileConnecting,
    };

    // A compare-and-swap on `path` was lost: a save here or another computer's sync came in between. The sync runs
    // its round again and shows this only once it gives up ("The vault kept changing, on this computer or another,
    // while the sync ran; it will try again at the next sync.").
    static SyncError conflict(std::string path);
    static SyncError notFound(std::string what);
    static SyncError network(std::string message);
    // `status` is the protocol's status code, 0 when none applies.
    static SyncError remote(int status, std::string message);
    static SyncError unauthorized() { return SyncError(Kind::unauthorized); }
    static SyncError notConfigured() { return SyncError(Kind::notConfigured); }
    static SyncError missingToken() { return SyncError(Kind::missingToken); }
    // Another device is in the middle of writing `path`: nothing is wrong, the sync waits for it and tries again.
    static SyncError busy(std::string path);
    // The local folder a store keeps the vault in (a synced folder) could not be written; `systemError` is the
    // errno of the failed call. The text names the folder and the reason in plain words ("Cannot write to the sync
    // folder /media/usb/Vault: it is read-only.").
    static SyncError folder(std::string folder, int systemError);
    // The same with a reason of its own in place of the system error's ("it is a file, not a folder").
    static SyncError folder(std::string folder, int systemError, const std::string& reason);
    // The local folder a store keeps the vault in could not be read (kind folder too): the text names the folder,
    // never a file in it, and the reason in plain words ("Cannot read the sync folder /srv/Vault: permission
    // denied.").
    static SyncError unreadableFolder(std::string folder, int systemError);
    // Another computer (or program) has held the write lock of the sync folder `folder` for longer than a write
    // takes, most likely stopped or hung in the middle of one: this round ends without waiting longer, and the
    // next one tries again ("Another computer or program is writing to the sync folder <folder>; the sync will try
    // again."). It may be another program, or another copy of this one, on this very computer.
    static SyncError folderBusy(std::string folder);
    // The sync folder `folder` lies on `mountPoint` (the folder itself or one above it), a place where a drive or
    // network share is mounted, and nothing is mounted there: what shows there is the bare folder beneath, which the
    // store neither reads nor writes ("The sync folder /mnt/nas/Vault is on /mnt/nas, a mount point with nothing
    // mounted on it: its drive or network share is not there. Nothing was uploaded. Mount it, then sync again.").
    // A folder below a folder of drives (`drivesFolder`, /media say; empty for none) is told how to sync to a folder
    // on no drive: " Below /media, only folders on a mounted drive are synced: to sync to this computer's own disk,
    // choose a folder outside /media."
    static SyncError folderNotMounted(std::string folder, const std::string& mountPoint,
                                      const std::string& drivesFolder = "");
    // The sync folder `folder` shows nothing (hidden files aside), though this computer synced a vault there: most
    // likely a drive or share that did not mount, else a folder emptied ("The sync folder <folder> is empty, though
    // this computer synced a vault there. If it is on a drive or network share, check that it is mounted. Nothing
    // was uploaded.").
    static SyncError folderEmpty(std::string folder);
    // The remote vault's manifest does not verify, and the remote header is a newer one of this vault than the one this
    // computer holds (the master password changed on another computer), so this computer cannot put a manifest back:
    // "The vault's manifest on the remote is damaged, and the remote holds a newer header of the vault than this
    // computer: the master password was most likely changed on another computer. Sync that computer first: it repairs
    // the manifest. Then sync here again."
    static SyncError damagedManifestBesideNewerHeader();
    // Connecting to a vault whose header the typed password opens and whose manifest does not verify: "The vault's
    // manifest on the remote is damaged. Sync a computer that already holds this vault: it repairs the manifest. Then
    // connect again."
    static SyncError damagedManifestWhileConnecting();

    Kind kind() const { return kind_; }
    // The string payload: the path of conflict and busy, the missing thing of notFound, the message of network and
    // remote, the folder of folder, folderBusy, folderNotMounted and folderEmpty.
    const std::string& text() const { return text_; }
    int status() const { return status_; }  // remote: the protocol's status; folder: the errno

    bool isConflict() const { return kind_ == Kind::conflict; }
    bool isBusy() const { return kind_ == Kind::busy; }

    // The user-facing message of the case.
    const std::string& errorDescription() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // Same case and equal payloads (a folder's reason included).
    bool operator==(const SyncError& other) const;

private:
    explicit SyncError(Kind kind);
    Kind kind_;
    int status_ = 0;
    std::string text_;
    std::string message_;
};

}  // namespace drovane
