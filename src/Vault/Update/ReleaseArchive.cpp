#include "Update/ReleaseArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Platform/FileDescriptor.h"
#include "Update/FolderRemoval.h"
#include "Update/UpdateError.h"
#include "VaultError.h"

namespace drovane::ReleaseArchive {

namespace fs = std::filesystem;

namespace {

constexpr mode_t folderMode = 0755;
constexpr mode_t fileModeMask = 0755;

// The name as the user may see it in a message: control characters become "?", and a name longer than any path is
// cut to its start.
std::string printable(std::string_view name) {
    constexpr size_t shown = 200;
    std::string text(name.substr(0, shown));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (name.size() > shown) text += "...";
    return text;
}

UpdateError unsafeEntry(std::string_view name) {
    return UpdateError::installFailed("The update contains an unsafe entry: " + printable(name) + ".");
}

// The components of a relative name, without empty and "." components; nullopt for an absolute name or one with a
// ".." component.
std::optional<std::vector<std::string>> components(std::string_view name) {
    if (name.starts_with('/')) return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

// Whether `target`, read from the folder `linkFolder` (components below the root), stays below the root by its
// text alone.
bool staysInsideByName(std::vector<std::string> linkFolder, std::string_view target) {
    if (target.empty() || target.starts_with('/')) return false;
    size_t start = 0;
    while (start <= target.size()) {
        const size_t end = std::min(target.find('/', start), target.size());
        const std::string_view part = target.substr(start, end - start);
        if (part == "..") {
            if (linkFolder.empty()) return false;
            linkFolder.pop_back();
        } else if (!part.empty() && part != ".") {
            linkFolder.emplace_back(part);
        }
        start = end + 1;
    }
    return true;
}

UpdateError unreadable(archive* reader) {
    const char* why = archive_error_string(reader);
    return UpdateError::installFailed(std::string("The update archive cannot be read: ") +
                                      (why ? why : "unknown error") + ".");
}

std::string joined(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
    return path;
}

struct ArchiveReader {
    archive* handle = archive_read_new();
    ~ArchiveReader() { archive_read_free(handle); }
};

UpdateError tooManyEntries() {
    return UpdateError::installFailed("The update is too large: it unpacks to more than 10,000 entries.");
}

// The components of the entry's name, once the header shows nothing an install folder never holds.
std::vector<std::string> checkedComponents(archive_entry* entry) {
    const char* rawName = archive_entry_pathname(entry);
    const std::string name = rawName ? rawName : "";
    // Names no path could hold, or deeper than any install folder, would only make folder trees that cost the disk
    // far more than the archive.
    if (!rawName || name.size() >= PATH_MAX) throw unsafeEntry(name);
    auto parts = components(name);
    if (!parts || parts->size() > maxDepth) throw unsafeEntry(name);
    for (const std::string& part : *parts)
        if (part.size() > NAME_MAX) throw unsafeEntry(name);
    const mode_t mode = archive_entry_mode(entry);
    if (archive_entry_hardlink(entry) || (mode & (S_ISUID | S_ISGID))) throw unsafeEntry(name);
    const mode_t type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) throw unsafeEntry(name);
    if (parts->empty() && type != AE_IFDIR) throw unsafeEntry(name);
    return std::move(*parts);
}

// What the headers declare, all read before anything is written: a small archive can declare huge files (a sparse
// one costs nothing to declare), a great many entries, or names that each make a chain of folders.
class Census {
  public:
    void entry(archive_entry* entry) {
        if (++headers_ > maxEntries) throw tooManyEntries();
        const std::vector<std::string> parts = checkedComponents(entry);
        if (archive_entry_filetype(entry) == AE_IFREG) {
            const la_int64_t size = archive_entry_size(entry);
            if (size < 0 || static_cast<uint64_t>(size) > maxUnpackedBytes - unpackedBytes_)
                throw UpdateError::installFailed("The update is too large: it unpacks to more than 1 GiB.");
            unpackedBytes_ += static_cast<uint64_t>(size);
        }
        // Every folder a name needs that no entry of its own makes counts as one more entry.
        std::string path;
        for (size_t i = 0; i < parts.size(); ++i) {
            path += (i == 0 ? "" : "/") + parts[i];
            if (i + 1 == parts.size()) {
                named_.insert(path);
                implied_.erase(path);
            } else if (!named_.contains(path)) {
                implied_.insert(path);
            }
        }
        if (headers_ + implied_.size() > maxEntries) throw tooManyEntries();
    }

  private:
    size_t headers_ = 0;
    uint64_t unpackedBytes_ = 0;
    std::unordered_set<std::string> named_;    // paths an entry names
    std::unordered_set<std::string> implied_;  // folders only made for the entries below them
};

class Unpacker {
  public:
    Unpacker(archive* reader, int root) : reader_(reader), root_(root) {}

    void entry(archive_entry* entry) {
        const std::vector<std::string> parts = checkedComponents(entry);
        const std::string name = archive_entry_pathname(entry);
        const mode_t mode = archive_entry_mode(entry);
        const mode_t type = archive_entry_filetype(entry);
        if (parts.empty()) {
            return;  // the archive's own top folder: the destination
        }
        const std::vector<std::string> folderParts(parts.begin(), parts.end() - 1);
        FileDescriptor folder = openFolder(folderParts, name);
        const std::string& leaf = parts.back();
        if (type == AE_IFDIR) return makeFolder(folder.get(), leaf, name, mode);
        if (type == AE_IFLNK) return makeLink(folder.get(), folderParts, leaf, name, archive_entry_symlink(entry));
        writeFile(folder.get(), leaf, name, mode, archive_entry_size(entry));
    }

    // Links are checked once every entry is out, against the tree as it stands: a link that reads as inside by its
    // text can still lead out through another link (a link to "." and another to "thatlink/..").
    void checkLinks() const {
        for (const auto& [path, target] : links_) {
            open_how how{};
            how.flags = O_PATH | O_CLOEXEC;
            how.resolve = RESOLVE_BENEATH;
            const int fd = static_cast<int>(::syscall(SYS_openat2, root_, path.c_str(), &how, sizeof how));
            if (fd >= 0) {
                ::close(fd);
                continue;
            }
            if (errno == ENOENT) continue;  // dangling, and inside by its text
            if ((errno == ENOSYS || errno == EPERM) && target.find("..") == std::string::npos) continue;
            throw unsafeEntry(path);
        }
    }

  private:
    // Opens the folder below the root named by `parts`, making missing folders, never through a symbolic link.
    FileDescriptor openFolder(const std::vector<std::string>& parts, const std::string& name) const {
        FileDescriptor folder(::dup(root_));
        if (!folder.isOpen()) throw VaultError::ioFromErrno("dup");
        for (const std::string& part : parts) {
            int next = ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT) {
                if (::mkdirat(folder.get(), part.c_str(), folderMode) != 0) throw VaultError::ioFromErrno("mkdirat");
                next = ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (next < 0) {
                if (errno == ELOOP || errno == ENOTDIR) throw unsafeEntry(name);
                throw VaultError::ioFromErrno("openat");
            }
            folder.reset(next);
        }
        return folder;
    }

    void makeFolder(int parent, const std::string& leaf, const std::string& name, mode_t mode) const {
        if (::mkdirat(parent, leaf.c_str(), 0700) != 0 && errno != EEXIST) throw VaultError::ioFromErrno("mkdirat");
        // An earlier entry may have made it; anything but a folder there is a clash.
        FileDescriptor folder(::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isOpen()) {
            if (errno == ELOOP || errno == ENOTDIR) throw unsafeEntry(name);
            throw VaultError::ioFromErrno("openat");
        }
        if (::fchmod(folder.get(), (mode & folderMode) | 0700) != 0) throw VaultError::ioFromErrno("fchmod");
    }

    void makeLink(int parent, const std::vector<std::string>& folderParts, const std::string& leaf,
                  const std::string& name, const char* target) {
        if (!target || !staysInsideByName(folderParts, target)) throw unsafeEntry(name);
        if (::symlinkat(target, parent, leaf.c_str()) != 0) {
            if (errno == EEXIST) throw unsafeEntry(name);
            throw VaultError::ioFromErrno("symlinkat");
        }
        std::vector<std::string> path = folderParts;
        path.push_back(leaf);
        links_.emplace_back(joined(path), target);
    }

    void writeFile(int parent, const std::string& leaf, const std::string& name, mode_t mode, int64_t size) const {
        FileDescriptor file(::openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.isOpen()) {
            if (errno == EEXIST) throw unsafeEntry(name);
            throw VaultError::ioFromErrno("openat");
        }
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        int status;
        while ((status = archive_read_data_block(reader_, &block, &length, &offset)) == ARCHIVE_OK) {
            // Never past the size the header declared, which the bound counted.
            if (offset < 0 || static_cast<uint64_t>(offset) + length > static_cast<uint64_t>(size))
                throw UpdateError::installFailed(
                    "The update archive cannot be read: an entry holds more than its size.");
            const auto* bytes = static_cast<const char*>(block);
            while (length > 0) {
                const ssize_t written = ::pwrite(file.get(), bytes, length, offset);
                if (written < 0) {
                    if (errno == EINTR) continue;
                    throw VaultError::ioFromErrno("pwrite");
                }
                bytes += written;
                offset += written;
                length -= static_cast<size_t>(written);
            }
        }
        if (status != ARCHIVE_EOF) throw unreadable(reader_);
        // A sparse file's last hole has no block of its own.
        if (size > 0 && ::ftruncate(file.get(), size) != 0) throw VaultError::ioFromErrno("ftruncate");
        if (::fchmod(file.get(), (mode & fileModeMask) | 0400) != 0) throw VaultError::ioFromErrno("fchmod");
        if (!file.close()) throw VaultError::ioFromErrno("close");
    }

    archive* reader_;
    int root_;
    std::vector<std::pair<std::string, std::string>> links_;  // path below the root, target
};

// Hands every header of the archive to `visit` in order; the data of an entry `visit` does not read is skipped.
template <typename Visit>
void readHeaders(ByteView bytes, Visit&& visit) {
    ArchiveReader reader;
    if (!reader.handle) throw VaultError::io("archive_read_new: out of memory");
    archive_read_support_filter_xz(reader.handle);
    archive_read_support_format_tar(reader.handle);
    if (archive_read_open_memory(reader.handle, bytes.data(), bytes.size()) != ARCHIVE_OK)
        throw unreadable(reader.handle);
    // Only xz: libarchive would otherwise take an uncompressed tar too.
    if (archive_filter_code(reader.handle, 0) != ARCHIVE_FILTER_XZ)
        throw UpdateError::installFailed("The update archive cannot be read: it is not compressed with xz.");
    archive_entry* entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.handle, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN)
        visit(reader.handle, entry);
    if (status != ARCHIVE_EOF) throw unreadable(reader.handle);
}

void unpackInto(ByteView bytes, int root) {
    // The same bytes twice: every header is counted and checked before the first entry is written.
    Census census;
    readHeaders(bytes, [&](archive*, archive_entry* entry) { census.entry(entry); });
    std::optional<Unpacker> unpacker;
    readHeaders(bytes, [&](archive* reader, archive_entry* entry) {
        if (!unpacker) unpacker.emplace(reader, root);
        unpacker->entry(entry);
    });
    if (unpacker) unpacker->checkLinks();
}

}  // namespace

void unpack(ByteView archive, const fs::path& destination) {
    if (::mkdir(destination.c_str(), 0700) != 0) throw VaultError::ioFromErrno("mkdir");
    try {
        FileDescriptor root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!root.isOpen()) throw VaultError::ioFromErrno("open");
        unpackInto(archive, root.get());
    } catch (...) {
        FolderRemoval::removeAll(destination);
        throw;
    }
}

}  // namespace drovane::ReleaseArchive
