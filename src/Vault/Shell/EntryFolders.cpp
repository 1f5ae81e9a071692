#include "Shell/EntryFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <mutex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "AppIdentity.h"
#include "Bytes.h"
#include "Platform/FileSnapshot.h"
#include "Store/AtomicFile.h"
#include "VaultError.h"

namespace drovane {

namespace fs = std::filesystem;

namespace {

// Far beyond the few folders the program makes: a larger record is not ours, and is read as none.
constexpr size_t maxRecordBytes = 1 << 20;

// One writer of a record at a time in this process (the program runs once per person).
std::mutex recordMutex;

struct Line {
    std::string identity;
    fs::path folder;
};

// The record's lines; none when it is missing, unreadable or too large.
std::vector<Line> readRecord(const fs::path& record) {
    std::string text;
    try {
        text = toString(FileSnapshot(record, maxRecordBytes).bytes());
    } catch (const VaultError&) {
        return {};
    }
    std::vector<Line> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        constexpr std::string_view prefix = "folder ";
        if (!line.starts_with(prefix)) continue;
        const size_t space = line.find(' ', prefix.size());
        if (space == std::string::npos || space + 1 >= line.size() || line[space + 1] != '/') continue;
        lines.push_back({line.substr(prefix.size(), space - prefix.size()), line.substr(space + 1)});
    }
    return lines;
}

// Writes the lines whose folder is still the one recorded, then `added`.
void writeRecord(const fs::path& record, const std::vector<Line>& earlier, const std::vector<Line>& added) {
    std::string text =
        "# The folders Drovane made for its entries in your folders, which removing the entries takes when empty.\n";
    for (const std::vector<Line>* lines : {&earlier, &added})
        for (const Line& line : *lines)
            if (EntryFolders::identity(line.folder) == line.identity)
                text += "folder " + line.identity + " " + line.folder.string() + "\n";
    AppIdentity::ensureDirectory(record.parent_path());
    AtomicFile::write(asBytes(text), record);
}

}  // namespace

EntryFolders::EntryFolders(fs::path record) : record_(std::move(record)) {}

EntryFolders EntryFolders::inDataHome(const fs::path& dataHome) {
    return EntryFolders(dataHome / std::string(AppIdentity::name) / "entry-folders");
}

EntryFolders EntryFolders::ofThisUser() { return inDataHome(AppIdentity::userDataHome()); }

std::optional<std::string> EntryFolders::identity(const fs::path& folder) {
    struct statx facts {};
    if (::statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &facts) != 0 ||
        !S_ISDIR(facts.stx_mode))
        return std::nullopt;
    const long long birth = (facts.stx_mask & STATX_BTIME) ? facts.stx_btime.tv_sec : 0;
    return std::to_string(makedev(facts.stx_dev_major, facts.stx_dev_minor)) + ":" + std::to_string(facts.stx_ino) +
           ":" + std::to_string(birth);
}

void EntryFolders::ensure(const fs::path& folder) const {
    // What is missing before, made by ensureDirectory: the folder and those above it up to the first that is there.
    std::vector<fs::path> missing;
    for (fs::path path = folder.lexically_normal(); path.has_relative_path(); path = path.parent_path()) {
        if (!path.has_filename()) continue;  // the trailing separator's empty part
        std::error_code error;
        if (fs::symlink_status(path, error).type() != fs::file_type::not_found) break;
        missing.push_back(path);
    }
    AppIdentity::ensureDirectory(folder);
    if (missing.empty()) return;
    std::vector<Line> added;
    for (const fs::path& path : missing) {
        const std::string text = path.string();
        if (text.find('\n') != std::string::npos) continue;  // a line cannot name it: it stays when its entries go
        if (const std::optional<std::string> id = identity(path)) added.push_back({*id, path});
    }
    const std::lock_guard lock(recordMutex);
    try {
        writeRecord(record_, readRecord(record_), added);
    } catch (const VaultError&) {
        // Unrecorded, the folders merely stay when their entries go.
    }
}

bool EntryFolders::made(const fs::path& folder) const {
    const std::optional<std::string> id = identity(folder);
    if (!id) return false;
    const std::lock_guard lock(recordMutex);
    for (const Line& line : readRecord(record_))
        if (line.identity == *id) return true;
    return false;
}

void EntryFolders::removeIfMadeAndEmpty(const fs::path& folder, int levelsAbove) const noexcept {
    try {
        fs::path current = folder;
        bool removed = false;
        for (int level = 0; level <= levelsAbove && current.has_relative_path(); ++level) {
            std::error_code error;
            if (!made(current) || !fs::remove(current, error)) break;  // fs::remove takes an empty folder only
            removed = true;
            current = current.parent_path();
        }
        if (!removed) return;
        const std::lock_guard lock(recordMutex);
        writeRecord(record_, readRecord(record_), {});
    } catch (...) {
        // A folder that stays is no failure of the removal.
    }
}

}  // namespace drovane
