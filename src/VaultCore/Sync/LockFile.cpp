#include "Sync/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace drovane {

LockFile::Failure::Failure(const char* step, int error)
    : std::system_error(error, std::generic_category(), step), step_(step) {}

LockFile::LockFile(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) throw Failure("open", errno);
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        ::close(fd_);
        throw Failure("lock", error);
    }
}

LockFile::~LockFile() { ::close(fd_); }

}  // namespace drovane
