#include "Store/VaultFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/FileDescriptor.h"
#include "VaultError.h"

namespace drovane::VaultFiles {

namespace {

VaultError readError(const std::string& name, int error) { return VaultError::ioFromErrno("read " + name, error); }

// Reads the whole file just opened into `data` (not open: the open failed, with errno set). Returns 0, or the errno of
// the failed open or read, taken before the descriptor closes.
int readAll(const FileDescriptor& file, Bytes& data) {
    if (!file.isOpen()) return errno;
    // No fstat for the size: vault files are small, so one read fills the buffer and a second finds the end.
    data.clear();
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        data.insert(data.end(), buffer, buffer + n);
    }
}

// The whole file just opened, or nullopt when it is not there.
std::optional<Bytes> readOpened(const FileDescriptor& file, const std::string& name) {
    Bytes data;
    const int error = readAll(file, data);
    if (error == ENOENT) return std::nullopt;
    if (error) throw readError(name, error);
    return data;
}

}  // namespace

std::optional<Bytes> readIfPresent(const std::filesystem::path& path, const std::string& name) {
    return readOpened(FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), name);
}

Bytes read(const std::filesystem::path& path, const std::string& name) {
    auto data = readIfPresent(path, name);
    if (!data) throw readError(name, ENOENT);
    return std::move(*data);
}

std::vector<std::string> list(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) throw VaultError::io(std::strerror(errno));
    std::vector<std::string> names;
    for (;;) {
        errno = 0;  // readdir reports the end and a failure alike by null; only errno tells them apart
        dirent* entry = ::readdir(dir);
        if (!entry) break;
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    int error = errno;
    ::closedir(dir);
    if (error != 0) throw VaultError::io(std::strerror(error));
    return names;
}

FileDescriptor openFolder(const std::filesystem::path& folder) {
    FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.isOpen()) throw VaultError::io(std::strerror(errno));
    return opened;
}

int readInto(const FileDescriptor& folder, const std::string& name, Bytes& data) {
    return readAll(FileDescriptor(::openat(folder.get(), name.c_str(), O_RDONLY | O_CLOEXEC)), data);
}

Bytes read(const FileDescriptor& folder, const std::string& name) {
    auto data = readOpened(FileDescriptor(::openat(folder.get(), name.c_str(), O_RDONLY | O_CLOEXEC)), name);
    if (!data) throw readError(name, ENOENT);
    return std::move(*data);
}

}  // namespace drovane::VaultFiles
