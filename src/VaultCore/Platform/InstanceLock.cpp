/*
 * Opens or creates the lock file without following a final symbolic link, then takes a
 * non-blocking exclusive flock on it. The open descriptor is moved into the returned lock, which
 * holds the lock for as long as it exists.
 */
#include "Platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "VaultError.h"

namespace drovane {

InstanceLock::InstanceLock(std::filesystem::path path, FileDescriptor descriptor)
    : path_(std::move(path)), descriptor_(std::move(descriptor)) {}

std::optional<InstanceLock> InstanceLock::tryAcquire(const std::filesystem::path& path) {
    FileDescriptor descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!descriptor.isOpen()) throw VaultError::ioFromErrno("open");
    // An interrupted flock is retried; EWOULDBLOCK means another open file already holds the lock.
    while (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return std::nullopt;
        if (errno != EINTR) throw VaultError::ioFromErrno("flock");
    }
    return InstanceLock(path, std::move(descriptor));
}

}  // namespace drovane
