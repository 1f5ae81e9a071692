#include "Store/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "UUID.h"
#include "VaultError.h"

namespace drovane::AtomicFile {

namespace {

// A temporary file is "." + the target's name + temporaryMark + a UUID.
const std::string temporaryMark = ".tmp-";

bool isTemporaryName(const std::string& name) {
    constexpr size_t uuidLength = 36;
    if (name.size() <= 1 + temporaryMark.size() + uuidLength || name.front() != '.') return false;
    size_t mark = name.size() - uuidLength - temporaryMark.size();
    return name.compare(mark, temporaryMark.size(), temporaryMark) == 0 &&
           UUID::parse(std::string_view(name).substr(name.size() - uuidLength)).has_value();
}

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

// Writes `data` to a fresh temporary file beside `path`, flushed and closed, and hands it to `place`, which moves it
// into position (true) or declines (false). The temporary file never outlives the call.
bool writeThenPlace(ByteView data, const std::filesystem::path& path,
                    const std::function<bool(const std::filesystem::path& temporary)>& place,
                    bool flushingFolder = true) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::filesystem::path temporary =
        folder / ("." + path.filename().string() + temporaryMark + UUID::random().uuidString());

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw VaultError::ioFromErrno("open " + temporary.filename().string());
    bool placed = false;
    try {
        writeAll(fd, data);
        if (::fchmod(fd, 0600) != 0) throw VaultError::ioFromErrno("chmod");
        if (::fsync(fd) != 0) throw VaultError::ioFromErrno("fsync");
        if (::close(fd) != 0) {
            fd = -1;
            throw VaultError::ioFromErrno("close");
        }
        fd = -1;
        placed = place(temporary);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (!placed) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (flushingFolder) syncFolder(folder);
    return true;
}

}  // namespace

// Linux does not flush a folder's entries with the files in it.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw VaultError::ioFromErrno("open folder");
    int rc = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    if (rc != 0) throw VaultError::ioFromErrno("fsync folder", saved);
}

void removeStaleTemporaries(const std::filesystem::path& folder) {
    std::error_code error;
    const auto oldest = std::filesystem::file_time_type::clock::now() - staleAge;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!isTemporaryName(it->path().filename().string())) continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
        if (it->last_write_time(ignored) < oldest) std::filesystem::remove(it->path(), ignored);
    }
}

void write(ByteView data, const std::filesystem::path& path, bool flushingFolder) {
    writeThenPlace(
        data, path,
        [&](const std::filesystem::path& temporary) {
            if (::rename(temporary.c_str(), path.c_str()) != 0) throw VaultError::ioFromErrno("rename failed");
            return true;
        },
        flushingFolder);
}

bool create(ByteView data, const std::filesystem::path& path) {
    return writeThenPlace(data, path, [&](const std::filesystem::path& temporary) {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) return false;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) throw VaultError::ioFromErrno("rename failed");
        // The file system cannot rename without replacing: a hard link is just as exclusive.
        if (::link(temporary.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST) return false;
            throw VaultError::ioFromErrno("link failed");
        }
        ::unlink(temporary.c_str());
        return true;
    });
}

}  // namespace drovane::AtomicFile
