#include "Store/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <functional>

#include "Crypto/Hash.h"
#include "UUID.h"
#include "VaultError.h"

namespace drovane::AtomicFile {

namespace {

thread_local const WriteHook* writeHook = nullptr;

void beforeWrite(const std::filesystem::path& path) {
    if (writeHook) (*writeHook)(path);
}

// A temporary file is "." + the target's name + temporaryMark + a UUID.
const std::string temporaryMark = ".tmp-";

// The UUID of a temporary file named as write() and create() name them; nullopt for any other name.
std::optional<UUID> temporaryID(const std::string& name) {
    constexpr size_t uuidLength = 36;
    if (name.size() <= 1 + temporaryMark.size() + uuidLength || name.front() != '.') return std::nullopt;
    size_t mark = name.size() - uuidLength - temporaryMark.size();
    if (name.compare(mark, temporaryMark.size(), temporaryMark) != 0) return std::nullopt;
    return UUID::parse(std::string_view(name).substr(name.size() - uuidLength));
}

bool isTemporaryName(const std::string& name) { return temporaryID(name).has_value(); }

// What tells this machine's temporary files (of this user) from others': its machine identifier, or nothing where it
// has none.
const Bytes& machineKey() {
    static const Bytes key = [] {
        std::string identity;
        if (FILE* file = ::fopen("/etc/machine-id", "re")) {
            char text[64] = {};
            if (::fgets(text, sizeof text, file)) identity = text;
            ::fclose(file);
        }
        if (identity.empty()) return Bytes();
        return Hash::sha256(asBytes("drovane temporary file " + identity + " " + std::to_string(::getuid())));
    }();
    return key;
}

// The second half of a temporary file's UUID made here: a hash of its first half under the machine's key.
std::array<uint8_t, 8> madeHereMark(const UUID& id) {
    Bytes keyed = machineKey();
    keyed.insert(keyed.end(), id.bytes.begin(), id.bytes.begin() + 8);
    const Bytes digest = Hash::sha256(keyed);
    std::array<uint8_t, 8> mark{};
    std::copy(digest.begin(), digest.begin() + 8, mark.begin());
    return mark;
}

// A temporary file's UUID: random, but for its second half, which marks it as made on this machine, so that one its
// writer left behind here can go at once, while another machine's, on its way through a file-syncing service, waits
// out its age.
UUID newTemporaryID() {
    UUID id = UUID::random();
    if (machineKey().empty()) return id;
    const std::array<uint8_t, 8> mark = madeHereMark(id);
    std::copy(mark.begin(), mark.end(), id.bytes.begin() + 8);
    return id;
}

bool madeHere(const UUID& id) {
    if (machineKey().empty()) return false;
    const std::array<uint8_t, 8> mark = madeHereMark(id);
    return std::equal(mark.begin(), mark.end(), id.bytes.begin() + 8);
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

// Opens a fresh temporary file beside `path` and locks it, so that removeStaleTemporaries leaves it alone while this
// process lives. A cleaner may remove the file between its creation and the lock; then another one is made.
std::pair<int, std::filesystem::path> openLockedTemporary(const std::filesystem::path& path) {
    for (int attempt = 1;; ++attempt) {
        std::filesystem::path temporary = temporaryPath(path);
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) throw VaultError::ioFromErrno("open " + temporary.filename().string());
        struct stat status {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &status) == 0 && status.st_nlink > 0)
            return {fd, std::move(temporary)};
        int error = errno;
        ::close(fd);
        if (status.st_nlink == 0 && attempt < 3) continue;  // removed before it was locked
        ::unlink(temporary.c_str());
        throw VaultError::ioFromErrno("lock " + temporary.filename().string(), status.st_nlink == 0 ? ENOENT : error);
    }
}

// Writes `data` to a fresh temporary file beside `path`, flushed, and hands it to `place`, which moves it into
// position (true) or declines (false). The temporary file stays locked until it is placed and never outlives the call.
bool writeThenPlace(ByteView data, const std::filesystem::path& path,
                    const std::function<bool(const std::filesystem::path& temporary)>& place,
                    bool flushingFolder = true) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    auto [fd, temporary] = openLockedTemporary(path);
    bool placed = false;
    try {
        writeAll(fd, data);
        if (::fchmod(fd, 0600) != 0) throw VaultError::ioFromErrno("chmod");
        if (::fsync(fd) != 0) throw VaultError::ioFromErrno("fsync");
        placed = place(temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    // Written and flushed already: closing can report nothing about the data any more.
    ::close(fd);
    if (!placed) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (flushingFolder) syncFolder(folder);
    return true;
}

// Removes the temporary file `path` unless a writer holds its lock. The lock is held across the removal, so a writer
// that locks the file only now finds it gone and starts over.
void removeIfAbandoned(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace

ScopedWriteHook::ScopedWriteHook(WriteHook hook) : hook_(std::move(hook)), previous_(writeHook) { writeHook = &hook_; }

ScopedWriteHook::~ScopedWriteHook() { writeHook = previous_; }

// Linux does not flush a folder's entries with the files in it.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw VaultError::ioFromErrno("open folder");
    int rc = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    if (rc != 0) throw VaultError::ioFromErrno("fsync folder", saved);
}

std::filesystem::path temporaryPath(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    return folder / ("." + path.filename().string() + temporaryMark + newTemporaryID().uuidString());
}

void removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds minimumAge) {
    std::error_code error;
    const auto youngest = std::filesystem::file_time_type::clock::now() - minimumAge;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::optional<UUID> id = temporaryID(it->path().filename().string());
        if (!id) continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
        if (madeHere(*id) || it->last_write_time(ignored) <= youngest) removeIfAbandoned(it->path());
    }
}

void write(ByteView data, const std::filesystem::path& path, bool flushingFolder) {
    beforeWrite(path);
    writeThenPlace(
        data, path,
        [&](const std::filesystem::path& temporary) {
            if (::rename(temporary.c_str(), path.c_str()) != 0) throw VaultError::ioFromErrno("rename failed");
            return true;
        },
        flushingFolder);
}

void append(ByteView data, const std::filesystem::path& path) {
    beforeWrite(path);
    const std::string name = path.filename().string();
    bool created = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) throw VaultError::ioFromErrno("open " + name);
    try {
        writeAll(fd, data);
        if (::fsync(fd) != 0) throw VaultError::ioFromErrno("fsync " + name);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (created) {
        std::filesystem::path folder = path.parent_path();
        syncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    }
}

bool create(ByteView data, const std::filesystem::path& path) {
    beforeWrite(path);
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
