#pragma once
// A RemoteStore over an ordinary folder (typically one a file-syncing service or a network share keeps in step with
// other machines). Each object is one file below `root`; its ETag is GitBlob::sha of the file's bytes, so nothing
// is stored beside the objects. Every file is read through SafeFile::readRegular.
//
// Folders the store makes are the owner's only (0700), a symbolic link in place of a folder below the root is
// refused, and every listing (once per sync round) and the first write remove the temporary files that a stopped
// write left behind: those no writer on this machine holds locked, at once when their name marks them as made by this
// machine's user, otherwise once older than foreignWriteAge.
//
// Compare-and-swap holds between any number of stores and processes on this machine: writes and conditional removals
// run under an advisory lock (flock) on the file ".drovane.lock" in the root, and a create-only write never replaces
// a file that appeared meanwhile (it is placed with an exclusive rename). Writers on other machines are seen only as
// the syncing service delivers their files, or take the same lock through a network share; the atomic rename keeps
// readers from ever seeing a partial file.
//
// A writer holds the lock for one file's write. One that keeps it past lockPatience (stopped or hung in the middle of
// a write, or cut off on a share) is not waited for any longer: put and remove throw SyncError::folderBusy(root)
// without writing, so the round ends and the next one tries again. The lock is never taken from its holder, who may
// still write. Reads and listings take no lock.
// A root on a place where a drive or network share is mounted (MountTable: an fstab entry, a folder below /media)
// with no drive mounted over it now is the bare folder beneath one: every call refuses it with
// SyncError::folderNotMounted before reading or writing anything, so that a drive that did not mount never reads as
// an empty remote, and nothing is written where the drive's files will hide it.
// Thread-safe. Listings hash only files whose identity changed since they were last hashed (BlobHashCache, kept in
// memory and, when given, in a cache file outside the root); reads and compare-and-swap checks always hash the bytes.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/MountTable.h"
#include "Sync/BlobHashCache.h"
#include "Sync/LockFile.h"
#include "Sync/RemoteStore.h"

namespace drovane {

class FolderStore : public RemoteStore {
  public:
    static constexpr const char* lockFileName = ".drovane.lock";
    // How old a temporary file no writer on this machine holds must be before it counts as left by a crash: another
    // machine's write may arrive through a syncing service, and such a write is far younger.
    static constexpr std::chrono::seconds foreignWriteAge{60};
    // How long a write waits for another writer's lock: far longer than any write takes, even on a slow share.
    static constexpr std::chrono::milliseconds defaultLockPatience{std::chrono::seconds(60)};

    // Keeps the root; touches nothing on disk. The root need not exist: the first put creates it. `hashCacheFile`
    // keeps the listing's hashes between stores of the same root. `lockPatience` bounds each wait for the lock.
    explicit FolderStore(std::filesystem::path root, std::optional<std::filesystem::path> hashCacheFile = std::nullopt,
                         std::chrono::milliseconds lockPatience = defaultLockPatience);

    // A cancel of `cancel`, from any thread (the vault locks, the program quits), ends a wait for another writer's
    // lock at once, as the patience running out does: SyncError::folderBusy. Set before the store is used.
    void setCancel(std::shared_ptr<LockWait> cancel) { cancel_ = std::move(cancel); }

    // Where the store learns which places are for drives and shares and what is mounted: the system's tables unless
    // set (tests hand in texts of their own). Set before the store is used.
    void setMountTable(std::shared_ptr<const MountTable> mounts) { mounts_ = std::move(mounts); }

    // <caches folder>/folder-hashes/<16 lower-case hex digits of SHA-256 of the root's absolute path>.
    static std::filesystem::path defaultHashCacheFile(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return root_; }

    // "Folder " followed by the root's last path component.
    std::string displayName() const override;
    // Nothing there (the root missing too) is nullopt. A file or folder the system will not read is
    // SyncError::unreadableFolder with the root and the system's error, never a network error naming the file.
    std::optional<RemoteObject> get(const std::string& path) override;
    // Creates the parent folders as needed. The folder refusing to be written (read-only, no permission, full, the
    // lock file not to be had, any other failure of the write) is SyncError::folder with the root and the system's
    // error; its lock held elsewhere past lockPatience is SyncError::folderBusy with the root.
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override;
    // The regular files directly inside root/prefix, skipping names that begin with "." (temporary files of atomic
    // writes, probe objects, the lock file), folders, symbolic links and files SafeFile refuses. A prefix folder
    // that is not there lists as empty; one the system will not open is SyncError::unreadableFolder with the root.
    std::map<std::string, std::string> list(const std::string& prefix) override;
    // Emptied folders stay in place. Failures as for put.
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override;

    // What the root shows, for a caller telling why the store holds no vault: nothing there (or no folder), a folder
    // that holds nothing but hidden files (a file manager shows it empty), or one with files. Reads only the root.
    enum class Contents { gone, empty, files };
    Contents contents() const;

    // Proves that a sync can write here, without changing anything: the root takes a new file, an advisory lock on
    // it and a kilobyte written into it and synced to the disk (a full disk still takes an empty file), and its lock
    // file, when there is one, opens for writing and locks unless another writer holds it. A root still to be made is
    // tried as the first write would make it: the nearest folder above it that exists takes a new folder holding such
    // a file. Everything it makes it removes again. Throws SyncError::folder naming the root with the reason:
    // read-only, permission denied, the disk is full, "it is a file, not a folder" (or "<path> is a file, not a
    // folder" for one above it), "it cannot be made in <folder>" (for example below /proc).
    void verify() const;

    // Blocks until no writer holds the lock of the folder store at `root` (true), or until `wait` is cancelled
    // (false): for a caller whose write met SyncError::folderBusy and that tries again the moment that writer lets go.
    // Makes nothing in the folder and holds up no writer. Throws what LockWait::untilFree throws.
    static bool awaitWriters(const std::filesystem::path& root, LockWait& wait);

  private:
    std::filesystem::path fileOf(const std::string& path) const;
    // Throws SyncError::remote(0, "<name> is a symbolic link; refusing to use it.") when a folder of `path` below
    // the root is a symbolic link.
    void refuseLinks(const std::string& path) const;
    // Removes the temporary files of writes that a crash stopped.
    void removeLeftovers();
    // Throws SyncError::folderNotMounted when the root lies on a place for a drive or share with none mounted over it.
    void refuseUnmounted() const;

    std::filesystem::path root_;
    std::chrono::milliseconds lockPatience_;
    std::shared_ptr<LockWait> cancel_;
    std::shared_ptr<const MountTable> mounts_ = MountTable::system();
    // The places for a drive or share the root lies on, looked up once (a store lives for one sync); what is mounted
    // there is looked at by every call.
    mutable std::once_flag placesFound_;
    mutable MountTable::DrivePlaces drivePlaces_;
    std::mutex hashesMutex_;
    BlobHashCache hashes_;
    std::once_flag cleaned_;
};

}  // namespace drovane
