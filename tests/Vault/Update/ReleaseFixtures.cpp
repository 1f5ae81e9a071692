#include "ReleaseFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "Support/FileContents.h"
#include "Support/ProcessesStarted.h"

namespace drovane::test {

namespace fs = std::filesystem;

// Aggregate order is name, type, mode, contents, target; sparseSize keeps its default 0, so
// makeArchive writes the contents as the whole file.
ArchiveEntry ArchiveEntry::file(std::string name, std::string contents, mode_t mode) {
    return {std::move(name), Type::file, mode, std::move(contents), {}};
}

// Starts from a one-byte file, so that byte is the data at the end: with size 1,000,000
// makeArchive declares 1,000,000 bytes and one data region of length 1 at offset 999,999.
ArchiveEntry ArchiveEntry::sparse(std::string name, int64_t size) {
    ArchiveEntry entry = file(std::move(name), "x");
    entry.sparseSize = size;
    return entry;
}

// Folders carry no contents; makeArchive writes data only for file entries.
ArchiveEntry ArchiveEntry::folder(std::string name, mode_t mode) {
    return {std::move(name), Type::folder, mode, {}, {}};
}

// The 0777 mode becomes the archived link's permission bits; writeFolder ignores mode for links.
ArchiveEntry ArchiveEntry::link(std::string name, std::string target) {
    return {std::move(name), Type::symbolicLink, 0777, {}, std::move(target)};
}

// Every entry goes through one libarchive writer into a preallocated buffer, whose write position
// libarchive keeps in `used`. A failed open or header write throws with libarchive's message.
Bytes makeArchive(const std::vector<ArchiveEntry>& entries, bool compressed) {
    archive* writer = archive_write_new();
    // Restricted pax adds extended headers only where plain ustar fields cannot hold an entry,
    // such as long names or sparse maps.
    archive_write_set_format_pax_restricted(writer);
    if (compressed) {
        archive_write_add_filter_xz(writer);
        archive_write_set_filter_option(writer, "xz", "compression-level", "0");  // small archives, made fast
    }
    // The archive is written into this fixed 16 MiB buffer (16 << 20 bytes) and cut to `used`
    // bytes at the end.
    Bytes output(16 << 20);
    size_t used = 0;
    if (archive_write_open_memory(writer, output.data(), output.size(), &used) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(writer));
    for (const ArchiveEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        // Only permission, set-ID and sticky bits are kept; the switch below sets the file type
        // separately.
        archive_entry_set_perm(entry, item.mode & 07777);
        // A fixed modification time keeps archives of the same entries identical from run to run.
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (item.type) {
            case ArchiveEntry::Type::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                // The declared size is sparseSize and the only data region is the contents at its
                // end. For example, sparseSize 4096 with one byte gives a region at offset 4095 of
                // length 1, with a hole before it.
                if (item.sparseSize > 0) {
                    archive_entry_set_size(entry, item.sparseSize);
                    const auto length = static_cast<la_int64_t>(item.contents.size());
                    archive_entry_sparse_add_entry(entry, item.sparseSize - length, length);
                } else {
                    archive_entry_set_size(entry, static_cast<la_int64_t>(item.contents.size()));
                }
                break;
            case ArchiveEntry::Type::folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case ArchiveEntry::Type::symbolicLink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, item.target.c_str());
                break;
            // A hard link is a regular-file header naming an earlier member as its target, with no
            // data of its own.
            case ArchiveEntry::Type::hardLink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, item.target.c_str());
                break;
            // Fixed major and minor numbers let a test put a device node into an archive.
            case ArchiveEntry::Type::characterDevice:
                archive_entry_set_filetype(entry, AE_IFCHR);
                archive_entry_set_rdevmajor(entry, 1);
                archive_entry_set_rdevminor(entry, 3);
                break;
            case ArchiveEntry::Type::fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        // Data follows its header. Only files with non-empty contents get any, and for a sparse
        // file only its data region is written.
        if (archive_write_header(writer, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(writer));
        if (item.type == ArchiveEntry::Type::file && !item.contents.empty())
            archive_write_data(writer, item.contents.data(), item.contents.size());
        archive_entry_free(entry);
    }
    // Closing flushes the xz filter and the tar end-of-archive blocks into the buffer before
    // `used` is read.
    archive_write_close(writer);
    archive_write_free(writer);
    output.resize(used);
    return output;
}

// Folders come before their files and both executables get 0755. The version is spliced into the
// manifest as given, so it must need no JSON escaping.
std::vector<ArchiveEntry> installFolderEntries(const std::string& version, const std::string& program) {
    return {
        ArchiveEntry::folder("bin"),
        ArchiveEntry::file("bin/drovane", program, 0755),
        ArchiveEntry::file("bin/drovane-host", "#!/bin/sh\nexit 0\n", 0755),
        ArchiveEntry::folder("share"),
        ArchiveEntry::folder("share/drovane"),
        ArchiveEntry::file("share/drovane/bundle.json",
                           R"({"identifier": "com.qorvanti.drovane", "version": ")" + version + "\"}\n"),
    };
}

// The script opens the lock file on descriptor 9 for appending and takes a non-blocking flock,
// exiting 1 if it is held. The lock lasts as long as the shell runs. It then polls for the stop
// file every 0.1 s, at most 600 times. Paths and version sit unescaped in single quotes, so none
// may contain one.
std::string lockingProgram(const std::string& version, const fs::path& lock, const fs::path& record,
                           const fs::path& stop) {
    return "#!/bin/sh\n"
           "exec 9>>'" +
           lock.string() +
           "'\n"
           "flock -n 9 || exit 1\n"
           "echo '" +
           version + "' >>'" + record.string() +
           "'\n"
           "n=0\n"
           "while [ ! -e '" +
           stop.string() + "' ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n + 1)); done\n";
}

// Exits with status 3 without ever touching a lock.
std::string failingProgram(const std::string& version, const fs::path& record) {
    return "#!/bin/sh\necho '" + version + " failed' >>'" + record.string() + "'\nexit 3\n";
}

// Entries are handled in order and parents are made as needed, so a file may come before its
// folder entry. Hard links, devices and FIFOs throw.
void writeFolder(const fs::path& folder, const std::vector<ArchiveEntry>& entries) {
    fs::create_directories(folder);
    for (const ArchiveEntry& entry : entries) {
        const fs::path path = folder / entry.name;
        switch (entry.type) {
            case ArchiveEntry::Type::folder:
                fs::create_directories(path);
                break;
            case ArchiveEntry::Type::file:
                fs::create_directories(path.parent_path());
                writeBytes(path, toBytes(entry.contents));
                // Only the low nine bits are applied, dropping set-ID and sticky bits. They are
                // set after the write, so read-only files can still be created.
                fs::permissions(path, static_cast<fs::perms>(entry.mode & 0777));
                break;
            case ArchiveEntry::Type::symbolicLink:
                fs::create_directories(path.parent_path());
                // The target is stored as given, relative or absolute, and need not exist.
                fs::create_symlink(entry.target, path);
                break;
            default:
                throw std::logic_error("writeFolder writes files, folders and links only");
        }
    }
}

// Each relative path maps to its kind, decimal permission bits and contents or target, so two
// folders compare with ==. For example, a 0644 file holding "hi" gives "file 420 hi".
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        // lstat reads a link's own mode rather than that of its target.
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        const std::string mode = " " + std::to_string(st.st_mode & 07777) + " ";
        if (entry.is_symlink())
            entries[name] = "link" + mode + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "folder" + mode;
        else
            entries[name] = "file" + mode + readText(entry.path());
    }
    return entries;
}

// Lists only direct children, sorted so results do not depend on directory order.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace drovane::test

namespace drovane::test {

namespace {

// Returns false if the folder cannot be opened or either ioctl fails, for example without the
// privilege or on a file system lacking the flag.
bool setImmutable(const fs::path& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Only the immutable bit changes; the other attribute flags are written back as read.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace

// The mode is read before any change so the destructor can restore it. Permission bits do not stop
// root, so root uses the immutable flag and everyone else gets mode 0555.
UnwritableFolder::UnwritableFolder(fs::path folder) : folder_(std::move(folder)), mode_(modeOf(folder_)) {
    if (::geteuid() == 0)
        immutable_ = setImmutable(folder_, true);
    else
        ::chmod(folder_.c_str(), 0555);
}

// Undoes whichever change the constructor made. If setting the flag failed as root, chmod rewrites
// the unchanged mode.
UnwritableFolder::~UnwritableFolder() {
    if (immutable_)
        setImmutable(folder_, false);
    else
        ::chmod(folder_.c_str(), mode_);
}

// access(W_OK) asks the kernel directly, so the result shows whether the change actually took
// effect.
bool UnwritableFolder::isUnwritable() const { return ::access(folder_.c_str(), W_OK) != 0; }

// Matches any command line that contains `text` as a substring.
std::vector<pid_t> processesMentioning(const std::string& text) {
    return processesWhoseCommandLine([&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Each level is made relative to an open descriptor of the one above. No path is longer than one
// component, which is how the chain can exceed the path length limit.
DeepChain::DeepChain(fs::path top, size_t levels) : top_(std::move(top)) {
    fs::create_directories(top_);
    int folder = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The loop also ends when openat fails; the check below turns that into an exception.
    for (size_t level = 0; level < levels && folder >= 0; ++level) {
        if (::mkdirat(folder, "d", 0700) != 0) throw std::runtime_error("mkdirat failed");
        const int next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
    }
    // Covers both a failed open of `top` and a failed openat at any level.
    if (folder < 0) throw std::runtime_error("openat failed");
    // A failure to create "bottom" is ignored.
    const int file = ::openat(folder, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0) ::close(file);
    ::close(folder);
}

// Walks the same descriptor-relative way. O_NOFOLLOW makes a symlink named "d" end the count
// instead of leading elsewhere.
size_t DeepChain::depth() const {
    int folder = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t depth = 0;
    while (folder >= 0) {
        const int next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = next;
        if (next >= 0) ++depth;
    }
    return depth;
}

DeepChain::~DeepChain() {
    // Down along the chain with one descriptor, then up through "..", removing each folder on the way.
    int folder = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    size_t depth = 0;
    // The descent counts the "d" levels that remain, so the climb below removes exactly that many.
    for (int next; (next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0; ++depth) {
        ::close(folder);
        folder = next;
    }
    ::unlinkat(folder, "bottom", 0);
    for (; depth > 0; --depth) {
        // ".." is opened before the child descriptor is closed, and then the now-empty "d" below
        // is removed. A folder that is not empty makes unlinkat fail quietly, and the climb goes
        // on.
        const int parent = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = parent;
        if (folder < 0) return;
        ::unlinkat(folder, "d", AT_REMOVEDIR);
    }
    ::close(folder);
}

// Only the soft limit drops, never above its current value: soft 64 with a current 1024 sets 64,
// while 4096 keeps 1024. The hard limit stays as saved.
DescriptorLimit::DescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(soft, saved_.rlim_cur);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
}

// Restoring the soft limit works because the hard limit was never lowered.
DescriptorLimit::~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

}  // namespace drovane::test
