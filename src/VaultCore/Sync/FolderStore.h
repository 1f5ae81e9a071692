#pragma once
// A RemoteStore over an ordinary folder (typically one a file-syncing service or a network share keeps in step with
// other machines). Each object is one file below `root`; its ETag is GitBlob::sha of the file's bytes, so nothing
// is stored beside the objects. Every file is read through SafeFile::readRegular.
//
// Folders the store makes are the owner's only (0700), a symbolic link in place of a folder below the root is
// refused, and the first write removes temporary files that a crash left behind (AtomicFile::staleAge).
//
// Compare-and-swap holds between any number of stores and processes on this machine: writes and conditional removals
// run under an advisory lock (flock) on the file ".drovane.lock" in the root, and a create-only write never replaces
// a file that appeared meanwhile (it is placed with an exclusive rename). Writers on other machines are seen only as
// the syncing service delivers their files; the atomic rename keeps readers from ever seeing a partial file.
// Thread-safe; caches nothing.

#include <filesystem>
#include <mutex>

#include "Sync/RemoteStore.h"

namespace drovane {

class FolderStore : public RemoteStore {
  public:
    static constexpr const char* lockFileName = ".drovane.lock";

    // Keeps the root; touches nothing on disk. The root need not exist: the first put creates it.
    explicit FolderStore(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    // "Folder " followed by the root's last path component.
    std::string displayName() const override;
    std::optional<RemoteObject> get(const std::string& path) override;
    // Creates the parent folders as needed; failures to create them or to write are SyncError::network.
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override;
    // The regular files directly inside root/prefix, skipping names that begin with "." (temporary files of atomic
    // writes, probe objects, the lock file), folders, symbolic links and files SafeFile refuses. A prefix folder
    // that cannot be read lists as empty.
    std::map<std::string, std::string> list(const std::string& prefix) override;
    // Emptied folders stay in place.
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override;

  private:
    std::filesystem::path fileOf(const std::string& path) const;
    // Throws SyncError::remote(0, "<name> is a symbolic link; refusing to use it.") when a folder of `path` below
    // the root is a symbolic link.
    void refuseLinks(const std::string& path) const;

    std::filesystem::path root_;
    std::once_flag cleaned_;  // stale temporaries are removed at the first write
};

}  // namespace drovane
