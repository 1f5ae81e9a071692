#include "Sync/BlobHashCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "AppIdentity.h"
#include "Store/AtomicFile.h"
#include "Store/SafeFile.h"

namespace drovane {

namespace {

constexpr const char* firstLine = "drovane-blob-hashes 1";

bool isBlobSha(const std::string& text) {
    if (text.size() != 40) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

BlobHashCache::BlobHashCache(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}

void BlobHashCache::load() {
    if (loaded_) return;
    loaded_ = true;
    if (!file_) return;
    std::optional<Bytes> data;
    try {
        data = SafeFile::readRegular(*file_);
    } catch (const std::exception&) {
        return;  // unreadable: everything is hashed again
    }
    if (!data) return;
    std::istringstream lines(std::string(data->begin(), data->end()));
    std::string line;
    if (!std::getline(lines, line) || line != firstLine) return;
    std::map<std::string, std::pair<FileIdentity, std::string>> entries;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string sha, name;
        FileIdentity identity;
        fields >> sha >> identity.device >> identity.inode >> identity.size >> identity.modifiedNs >>
            identity.changedNs;
        if (!fields || fields.get() != ' ' || !std::getline(fields, name) || name.empty() || !isBlobSha(sha)) return;
        entries[name] = {identity, sha};
    }
    entries_ = std::move(entries);
}

std::optional<std::string> BlobHashCache::find(const std::string& name, const FileIdentity& identity) {
    load();
    auto entry = entries_.find(name);
    if (entry == entries_.end() || entry->second.first != identity) return std::nullopt;
    return entry->second.second;
}

void BlobHashCache::replace(const std::string& prefix,
                            const std::map<std::string, std::pair<FileIdentity, std::string>>& entries) {
    load();
    std::map<std::string, std::pair<FileIdentity, std::string>> kept;
    for (const auto& [name, entry] : entries)
        if (name.find('\n') == std::string::npos && entry.first.settled()) kept.emplace(name, entry);
    auto first = entries_.lower_bound(prefix);
    auto last = first;
    while (last != entries_.end() && last->first.compare(0, prefix.size(), prefix) == 0) ++last;
    if (std::equal(first, last, kept.begin(), kept.end())) return;
    entries_.erase(first, last);
    entries_.merge(kept);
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
        AtomicFile::write(asBytes(text), *file_);
        changed_ = false;
    } catch (const std::exception&) {
        // A cache that cannot be kept costs time only.
    }
}

}  // namespace drovane
