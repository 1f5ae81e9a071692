#pragma once
// What syncs noted doing with item files since a sync last saved its state in full, in three files of the vault
// folder, one line a note: "sync.sent" (an upload: "<sha> <path>"), "sync.pulled" (a pull: "<sha> <path> <etag>") and
// "sync.merged" (a merge: "<merged sha> <remote sha> <path>"), where a sha is the Git blob identifier of the bytes and
// a path the item's remote path. A stop between a transfer and the save of the sync state loses the transfer's record;
// the note keeps it. Each note is flushed to disk, with its folder, as the item files it speaks of are. Older versions
// of the program never read these files. Not thread-safe: the vault store calls these under its lock.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace drovane::SyncNotes {

// Appends a note; the io error of the write passes through. A pull's ETag holding a line break is not noted.
void noteUpload(const std::filesystem::path& vault, const std::string& path, const std::string& sha);
void notePull(const std::filesystem::path& vault, const std::string& path, const std::string& sha,
              const std::string& etag);
void noteMerge(const std::filesystem::path& vault, const std::string& path, const std::string& mergedSha,
               const std::string& remoteSha);

// The notes as noted. Lines with too few parts or whose first part is no blob identifier are skipped, and so is a
// torn last line; a missing file holds none.
// Path -> the identifiers of the bytes sent there.
std::map<std::string, std::set<std::string>> uploads(const std::filesystem::path& vault);
// Path -> identifier of the bytes taken -> the ETag they came with (the last one noted).
std::map<std::string, std::map<std::string, std::string>> pulls(const std::filesystem::path& vault);
// Path -> (merged bytes, remote bytes they were merged against).
std::map<std::string, std::set<std::pair<std::string, std::string>>> merges(const std::filesystem::path& vault);

// Keeps the notes `keeps` accepts, given the note's path and the copies it names (a merge names two), and drops the
// others; a file left without notes is removed. The io error of a rewrite passes through.
void keepOnly(const std::filesystem::path& vault,
              const std::function<bool(const std::string& path, const std::vector<std::string>& copies)>& keeps);

}  // namespace drovane::SyncNotes
