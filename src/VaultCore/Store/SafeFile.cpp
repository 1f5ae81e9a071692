#include "Store/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/FileDescriptor.h"
#include "Sync/SyncError.h"

namespace drovane::SafeFile {

namespace {

std::string nameOf(const std::filesystem::path& path) { return path.filename().string(); }

SyncError refusal(const std::filesystem::path& path) {
    return SyncError::remote(0, nameOf(path) + " is not a plain file of a sensible size; refusing to read it.");
}

SyncError systemFailure(const std::filesystem::path& path, int error) {
    return SyncError::network(nameOf(path) + ": " + std::strerror(error));
}

bool isSensible(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size >= 0 && static_cast<uint64_t>(st.st_size) <= maximumSize;
}

}  // namespace

std::optional<Bytes> readRegular(const std::filesystem::path& path, Caching caching) {
    // Decide from the entry itself before opening anything, so a special or oversized file is never touched.
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw systemFailure(path, errno);
    }
    if (!isSensible(entry)) throw refusal(path);

    // The entry may be replaced before it is opened: O_NOFOLLOW refuses a symbolic link swapped in, O_NONBLOCK keeps
    // a pipe swapped in from blocking the open, and the opened descriptor is examined again before reading.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP || errno == ENXIO) throw refusal(path);
        throw systemFailure(path, errno);
    }
    FileDescriptor file(fd);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0) throw systemFailure(path, errno);
    if (!isSensible(opened)) throw refusal(path);

    // Read until the end, but never past the limit even if the file grows meanwhile. The byte beyond the size lets
    // the read that finds the end do so without growing the buffer.
    Bytes data(static_cast<size_t>(opened.st_size) + 1);
    size_t done = 0;
    for (;;) {
        if (done == data.size()) {
            if (data.size() > maximumSize) throw refusal(path);
            data.resize(std::min<size_t>(data.size() + 65536, maximumSize + 1));
        }
        ssize_t n = ::read(file.get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemFailure(path, errno);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    if (caching == Caching::drop) ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
    return data;
}

}  // namespace drovane::SafeFile
