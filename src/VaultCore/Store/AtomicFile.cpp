#include "Store/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UUID.h"
#include "VaultError.h"

namespace drovane::AtomicFile {

namespace {

void writeAll(int fd, ByteView data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw VaultError::ioFromErrno("write");
        }
        done += static_cast<size_t>(n);
    }
}

// Makes the rename durable: Linux does not flush the directory entry with the file.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw VaultError::ioFromErrno("open folder");
    int rc = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    if (rc != 0) {
        errno = saved;
        throw VaultError::ioFromErrno("fsync folder");
    }
}

}  // namespace

void write(ByteView data, const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::filesystem::path temporary =
        folder / ("." + path.filename().string() + ".tmp-" + UUID::random().uuidString());

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw VaultError::ioFromErrno("open " + temporary.filename().string());
    try {
        writeAll(fd, data);
        if (::fchmod(fd, 0600) != 0) throw VaultError::ioFromErrno("chmod");
        if (::fsync(fd) != 0) throw VaultError::ioFromErrno("fsync");
        if (::close(fd) != 0) {
            fd = -1;
            throw VaultError::ioFromErrno("close");
        }
        fd = -1;
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw VaultError::io(std::string("rename failed: ") + std::strerror(errno));
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(folder);
}

}  // namespace drovane::AtomicFile
