/*
 * Copies a whole regular file into a private buffer, growing the buffer when the file turns out
 * longer than fstat said and refusing anything past maxBytes.
 */
#include "Platform/FileSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Platform/FileDescriptor.h"
#include "VaultError.h"

namespace drovane {

FileSnapshot::FileSnapshot(const std::filesystem::path& path, size_t maxBytes) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) throw VaultError::ioFromErrno("open");
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw VaultError::ioFromErrno("fstat");
    if (!S_ISREG(info.st_mode)) throw VaultError::ioFromErrno("open", EINVAL);
    if (static_cast<uintmax_t>(info.st_size) > maxBytes) throw VaultError::ioFromErrno("read", EFBIG);
    // The size is only a hint: the file may grow or shrink while it is read. One byte more tells a longer file.
    bytes_.resize(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == bytes_.size()) {
            // With maxBytes 10 and 11 bytes already read, the buffer is full at 11 and 11 > 10, so
            // this throws. Otherwise the buffer doubles, capped at maxBytes + 1 so one spare byte
            // can still reveal an overlong file.
            if (bytes_.size() > maxBytes) throw VaultError::ioFromErrno("read", EFBIG);
            bytes_.resize(std::min(bytes_.size() * 2, maxBytes + 1));
        }
        const ssize_t count = ::read(file.get(), bytes_.data() + used, bytes_.size() - used);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw VaultError::ioFromErrno("read");
        }
        if (count == 0) break;
        used += static_cast<size_t>(count);
    }
    // Catches a final read that filled exactly maxBytes + 1 bytes and then hit end of file.
    if (used > maxBytes) throw VaultError::ioFromErrno("read", EFBIG);
    bytes_.resize(used);
}

}  // namespace drovane
