#pragma once
// What tells one content of a file from another without reading it: device, inode, size and the modification and
// change times to the nanosecond. Every write through AtomicFile makes a new inode; a write in place moves both
// times, and the change time cannot be set back. Caches of file hashes key their entries on it.

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace drovane {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;

    // How long after its last change a file must have stayed untouched before its identity is trusted. Within one
    // tick of the file system's clock a file can be rewritten with the same size, times and (reused) inode.
    static constexpr std::chrono::seconds settleTime{2};

    // The identity of a regular file (symbolic links are not followed); nullopt for anything else or on failure.
    static std::optional<FileIdentity> of(const std::filesystem::path& file);
    static FileIdentity of(const struct stat& status);

    // Whether both times lie at least settleTime before now: a later write is then bound to change the identity.
    // A file dated in the future (a clock set back) never settles.
    bool settled() const;

    bool operator==(const FileIdentity&) const = default;
};

}  // namespace drovane
