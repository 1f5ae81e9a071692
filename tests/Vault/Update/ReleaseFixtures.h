#pragma once
// Release archives and install folders for the installation tests: archives written entry by entry with libarchive
// (so they can hold what no honest release does: absolute names, devices, set-ID bits), install folders on disk,
// and stand-in programs that behave as drovane does towards the swap helper.

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Bytes.h"

namespace drovane::test {

struct ArchiveEntry {
    enum class Type { file, folder, symbolicLink, hardLink, characterDevice, fifo };
    std::string name;
    Type type = Type::file;
    mode_t mode = 0644;
    std::string contents;    // file
    std::string target;      // links
    int64_t sparseSize = 0;  // file: when set, the size it declares, `contents` at its end and a hole before

    static ArchiveEntry file(std::string name, std::string contents, mode_t mode = 0644);
    // A file of `size` bytes that costs the archive only its header and last byte.
    static ArchiveEntry sparse(std::string name, int64_t size);
    static ArchiveEntry folder(std::string name, mode_t mode = 0755);
    static ArchiveEntry link(std::string name, std::string target);
};

// A pax tar of `entries`, compressed with xz (or not at all).
Bytes makeArchive(const std::vector<ArchiveEntry>& entries, bool compressed = true);

// The entries of an install folder of `version`: bin/drovane with `program`, bin/drovane-host, and
// share/drovane/bundle.json naming our identifier and `version`.
std::vector<ArchiveEntry> installFolderEntries(const std::string& version, const std::string& program);

// A shell script standing in for drovane: it takes the instance lock at `lock` as the program does (and ends at once
// when it cannot), appends `version` and a line break to `record`, and runs until `stop` exists (at most a minute).
std::string lockingProgram(const std::string& version, const std::filesystem::path& lock,
                           const std::filesystem::path& record, const std::filesystem::path& stop);
// A stand-in for a drovane that fails at start: it appends "<version> failed" to `record` and ends without the lock.
std::string failingProgram(const std::string& version, const std::filesystem::path& record);

// Writes the entries (files, folders and symbolic links only) below `folder`, made with its parents.
void writeFolder(const std::filesystem::path& folder, const std::vector<ArchiveEntry>& entries);

// Everything below `folder`: relative path → kind, permission bits and contents (or link target).
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

// The names in `folder`, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

}  // namespace drovane::test

namespace drovane::test {

// Makes a folder unwritable for this process while the object lives: immutable when running as root (permission
// bits do not stop root), read-only permission bits otherwise. isUnwritable() says whether that took; a file system
// without the immutable flag leaves it writable.
class UnwritableFolder {
  public:
    explicit UnwritableFolder(std::filesystem::path folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool isUnwritable() const;

  private:
    std::filesystem::path folder_;
    bool immutable_ = false;
    mode_t mode_ = 0;
};

// A chain of `levels` folders named "d" below `top` (which it makes), with a file "bottom" in the last: deeper than
// std::filesystem::remove_all can walk. The object removes what is left of the chain when it goes away, along the
// names it made, whatever else removed part of it meanwhile.
class DeepChain {
  public:
    DeepChain(std::filesystem::path top, size_t levels);
    ~DeepChain();
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    // How many folders deep the chain below `top` reaches now (0: `top` holds no "d").
    size_t depth() const;

  private:
    std::filesystem::path top_;
};

// Lowers this process's soft limit of open descriptors to `soft` (never raises it) while the object lives.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t soft);
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

  private:
    rlimit saved_{};
};

// The processes whose command line mentions `text`, other than this one.
std::vector<pid_t> processesMentioning(const std::string& text);

}  // namespace drovane::test
