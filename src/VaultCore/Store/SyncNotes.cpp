#include "Store/SyncNotes.h"

#include <unistd.h>

#include <optional>
#include <string_view>

#include "Bytes.h"
#include "Store/AtomicFile.h"
#include "Store/VaultFiles.h"

namespace drovane::SyncNotes {

namespace fs = std::filesystem;

namespace {

// Each note file with the number of its parts and the part that names the remote path; the parts before it name
// copies.
struct NoteFile {
    const char* name;
    size_t fields;
    size_t pathAt;
};
constexpr NoteFile sent{"sync.sent", 2, 1}, pulled{"sync.pulled", 3, 1}, merged{"sync.merged", 3, 2};

// Appends one line, flushed like the files whose changes it notes: a note lost to a power cut would leave a pulled or
// merged file that looks like a change made here.
void append(const fs::path& vault, const NoteFile& file, const std::string& line) {
    AtomicFile::append(asBytes(line), vault / file.name);
}

// The whole lines of `file`, each split at its first `fields` - 1 blanks. Lines with fewer parts, an empty last part
// or a first part that is no blob identifier are skipped, and so is a torn last line.
std::vector<std::vector<std::string>> read(const fs::path& vault, const NoteFile& file) {
    std::vector<std::vector<std::string>> notes;
    std::optional<Bytes> data = VaultFiles::readIfPresent(vault / file.name, file.name);
    if (!data) return notes;
    std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        std::vector<std::string> parts;
        while (parts.size() + 1 < file.fields) {
            size_t blank = line.find(' ');
            if (blank == std::string_view::npos) break;
            parts.emplace_back(line.substr(0, blank));
            line.remove_prefix(blank + 1);
        }
        parts.emplace_back(line);
        if (parts.size() == file.fields && parts[0].size() == 40 && !parts.back().empty())
            notes.push_back(std::move(parts));
    }
    return notes;
}

}  // namespace

void noteUpload(const fs::path& vault, const std::string& path, const std::string& sha) {
    append(vault, sent, sha + " " + path + "\n");
}

void notePull(const fs::path& vault, const std::string& path, const std::string& sha, const std::string& etag) {
    if (etag.find('\n') != std::string::npos) return;
    append(vault, pulled, sha + " " + path + " " + etag + "\n");
}

void noteMerge(const fs::path& vault, const std::string& path, const std::string& mergedSha,
               const std::string& remoteSha) {
    append(vault, merged, mergedSha + " " + remoteSha + " " + path + "\n");
}

std::map<std::string, std::set<std::string>> uploads(const fs::path& vault) {
    std::map<std::string, std::set<std::string>> noted;
    for (auto& note : read(vault, sent)) noted[std::move(note[1])].insert(std::move(note[0]));
    return noted;
}

std::map<std::string, std::map<std::string, std::string>> pulls(const fs::path& vault) {
    std::map<std::string, std::map<std::string, std::string>> noted;
    for (auto& note : read(vault, pulled)) noted[std::move(note[1])][std::move(note[0])] = note[2];
    return noted;
}

std::map<std::string, std::set<std::pair<std::string, std::string>>> merges(const fs::path& vault) {
    std::map<std::string, std::set<std::pair<std::string, std::string>>> noted;
    for (auto& note : read(vault, merged)) noted[std::move(note[2])].emplace(std::move(note[0]), std::move(note[1]));
    return noted;
}

void keepOnly(const fs::path& vault,
              const std::function<bool(const std::string& path, const std::vector<std::string>& copies)>& keeps) {
    for (const NoteFile* file : {&sent, &pulled, &merged}) {
        const std::vector<std::vector<std::string>> notes = read(vault, *file);
        std::string kept;
        for (const std::vector<std::string>& note : notes) {
            if (!keeps(note[file->pathAt], std::vector<std::string>(note.begin(), note.begin() + file->pathAt)))
                continue;
            for (size_t part = 0; part < note.size(); ++part) kept += (part ? " " : "") + note[part];
            kept += "\n";
        }
        if (kept.empty())
            ::unlink((vault / file->name).c_str());
        else
            AtomicFile::write(asBytes(kept), vault / file->name);  // a torn last line goes too
    }
}

}  // namespace drovane::SyncNotes
