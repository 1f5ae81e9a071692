/*
 * Keeps name to (identity, identifier) in a sorted map. The map is loaded from the cache file the
 * first time find or replace runs, and save writes it back only after replace changed it. Loading
 * is all or nothing: a wrong first line, or any line that does not parse, leaves the map empty.
 * find keeps the position after its last hit, so lookups in ascending name order need no search.
 * replace swaps the whole range of names under one prefix.
 */
#include "Sync/BlobHashCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "AppIdentity.h"
#include "Store/AtomicFile.h"
#include "Store/SafeFile.h"

namespace drovane {

namespace {

// load compares the first line with this exactly, so a different format marker, or a trailing
// "\r", makes the whole file count as empty.
constexpr const char* firstLine = "drovane-blob-hashes 1";

bool isBlobSha(const std::string& text) {
    // 40 lowercase hex digits; uppercase is refused.
    if (text.size() != 40) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The text up to the next line break (or the end), which is taken off `text` with the break.
std::string_view nextLine(std::string_view& text) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no break, end is npos: the rest is the line and the text ends up empty. "a\nb" gives
    // "a" and leaves "b".
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

// Reads one number and the single blank after it off `line`.
template <typename Number>
bool takeNumber(std::string_view& line, Number& number) {
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    // The number must be followed by a blank, so one at the very end of the line fails, as the
    // name must still follow.
    if (error != std::errc() || end == line.data() + line.size() || *end != ' ') return false;
    line.remove_prefix(static_cast<size_t>(end - line.data()) + 1);
    return true;
}

// "<sha> <device> <inode> <size> <modified ns> <changed ns> <name>"; nullopt for anything else.
std::optional<std::pair<std::string, std::pair<FileIdentity, std::string>>> parseEntry(std::string_view line) {
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::string sha(line.substr(0, blank));
    line.remove_prefix(blank + 1);
    FileIdentity identity;
    if (!isBlobSha(sha) || !takeNumber(line, identity.device) || !takeNumber(line, identity.inode) ||
        !takeNumber(line, identity.size) || !takeNumber(line, identity.modifiedNs) ||
        !takeNumber(line, identity.changedNs) || line.empty())
        return std::nullopt;
    return std::pair{std::string(line), std::pair{identity, std::move(sha)}};
}

}  // namespace

BlobHashCache::BlobHashCache(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}

void BlobHashCache::load() {
    if (loaded_) return;
    // Set before reading, so a file that fails is not read again on every call.
    loaded_ = true;
    if (!file_) return;
    std::optional<Bytes> data;
    try {
        data = SafeFile::readRegular(*file_, SafeFile::Caching::keep);
    } catch (const std::exception&) {
        return;  // unreadable: everything is hashed again
    }
    if (!data) return;
    // Parsed by hand: a store is made for every sync, and the cache of a large vault has a line per item.
    std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    std::string_view line = nextLine(text);
    if (line != firstLine) return;
    std::map<std::string, std::pair<FileIdentity, std::string>> entries;
    while (!text.empty()) {
        line = nextLine(text);
        std::optional<std::pair<std::string, std::pair<FileIdentity, std::string>>> entry = parseEntry(line);
        // One bad line drops everything parsed so far. A blank line counts as bad, but the final
        // "\n" that save writes does not.
        if (!entry) return;
        // save writes names in order, so the end hint costs no search; a repeated name keeps its
        // last line.
        entries.insert_or_assign(entries.end(), std::move(entry->first), std::move(entry->second));
    }
    entries_ = std::move(entries);
    // Resets the lookup position so that it points into the newly loaded map.
    next_ = entries_.end();
}

std::optional<std::string> BlobHashCache::find(const std::string& name, const FileIdentity& identity) {
    load();
    // After "items/a" is found, next_ is at "items/b", so asking for "items/b" next costs no
    // search.
    auto entry = next_ != entries_.end() && next_->first == name ? next_ : entries_.find(name);
    if (entry == entries_.end()) return std::nullopt;
    // Moves on even when the identity differs, so the following name still hits.
    next_ = std::next(entry);
    if (entry->second.first != identity) return std::nullopt;
    return entry->second.second;
}

void BlobHashCache::replace(const std::string& prefix, std::vector<Entry> entries) {
    load();
    std::erase_if(entries, [](const Entry& entry) {
        // A name with a line break would break the line format, and an unsettled identity may
        // change without the file showing it.
        return entry.first.find('\n') != std::string::npos || !entry.second.first.settled();
    });
    auto first = entries_.lower_bound(prefix);
    auto last = first;
    while (last != entries_.end() && last->first.compare(0, prefix.size(), prefix) == 0) ++last;
    const auto sameEntry = [](const auto& remembered, const Entry& entry) {
        return remembered.first == entry.first && remembered.second == entry.second;
    };
    // When nothing differs, changed_ stays as it was and save writes nothing.
    if (std::equal(first, last, entries.begin(), entries.end(), sameEntry)) return;
    // The iterator after the erased range is the hint, so the entries, given in name order, each
    // go in without a search.
    next_ = entries_.erase(first, last);
    for (Entry& entry : entries) entries_.insert_or_assign(next_, std::move(entry.first), std::move(entry.second));
    // The next lookup searches.
    next_ = entries_.end();
    changed_ = true;
}

void BlobHashCache::save() {
    if (!changed_ || !file_) return;
    std::string text = std::string(firstLine) + "\n";
    for (const auto& [name, entry] : entries_) {
        const FileIdentity& identity = entry.first;
        text += entry.second + " " + std::to_string(identity.device) + " " + std::to_string(identity.inode) + " " +
                std::to_string(identity.size) + " " + std::to_string(identity.modifiedNs) + " " +
                std::to_string(identity.changedNs) + " " + name + "\n";
    }
    try {
        AppIdentity::ensureDirectory(file_->parent_path());
        // The caches folder may not exist until the first save.
        AtomicFile::write(asBytes(text), *file_);
        // Cleared only on success, so a failed write is tried again at the next save.
        changed_ = false;
    } catch (const std::exception&) {
        // A cache that cannot be kept costs time only.
    }
}

}  // namespace drovane
