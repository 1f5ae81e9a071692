#pragma once
// The Git blob identifiers of the files below one folder, each remembered with the identity of the file it was
// computed from, so that listing a folder rehashes only files that changed since. A file whose identity differs in
// any part (device, inode, size, modification or change time) is hashed again, and only settled identities are
// remembered (FileIdentity::settled). Optionally kept in a file between processes: a text file whose first line is
// "drovane-blob-hashes 1" and whose other lines are "<sha> <device> <inode> <size> <modified ns> <changed ns>
// <name>". A cache file that cannot be read or parsed counts as empty; one that cannot be written is left as it
// was. It is only ever a hint: every listed identifier comes from a file with exactly the identity it was
// computed from. Lookups in name order cost no search. Not thread-safe.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Store/FileIdentity.h"

namespace drovane {

class BlobHashCache {
  public:
    // Remembers in memory only, or also in `file` (its folder is created, owner only, at the first save).
    explicit BlobHashCache(std::optional<std::filesystem::path> file = std::nullopt);

    // A name with the identity of its file and the identifier computed from it.
    using Entry = std::pair<std::string, std::pair<FileIdentity, std::string>>;

    // The remembered identifier of `name` when the file still has `identity`.
    std::optional<std::string> find(const std::string& name, const FileIdentity& identity);
    // Replaces whatever is remembered of the names beginning with `prefix` by `entries` (in name order, each name
    // once), keeping the settled ones.
    void replace(const std::string& prefix, std::vector<Entry> entries);
    // Writes the cache file when something changed since it was read or last written.
    void save();

  private:
    void load();

    std::optional<std::filesystem::path> file_;
    bool loaded_ = false, changed_ = false;
    std::map<std::string, std::pair<FileIdentity, std::string>> entries_;
    // The entry after the one found last: where a lookup in name order finds the next name.
    std::map<std::string, std::pair<FileIdentity, std::string>>::iterator next_ = entries_.end();
};

}  // namespace drovane
