#include "Platform/MountTable.h"

#include <system_error>

#include "Platform/FileSnapshot.h"

namespace drovane {

namespace fs = std::filesystem;

namespace {

// Lexically normal, without a trailing slash: "/mnt/nas/" and "/mnt/./nas" are "/mnt/nas".
fs::path normal(const fs::path& path) {
    fs::path result = path.lexically_normal();
    if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
    return result;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// The blank-separated fields of one line.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

// Calls `each` with the fields of every line of `text`.
template <class Each>
void forEachLine(std::string_view text, Each&& each) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        each(fieldsOf(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// How many components of `folder` `place` covers when it is `folder` or a folder above it; 0 when it is neither.
size_t depthHolding(const fs::path& place, const fs::path& folder) {
    size_t depth = 0;
    auto inFolder = folder.begin();
    for (const fs::path& part : place) {
        if (inFolder == folder.end() || *inFolder != part) return 0;
        ++inFolder;
        ++depth;
    }
    return depth;
}

// A removable drive's usual place holding `folder`: /media/<user>/<name> or /run/media/<user>/<name>.
std::optional<fs::path> removablePlaceOf(const fs::path& folder) {
    std::vector<fs::path> parts(folder.begin(), folder.end());
    for (const fs::path& base : {fs::path("/media"), fs::path("/run/media")}) {
        const size_t depth = depthHolding(base, folder);
        if (depth == 0 || parts.size() < depth + 2) continue;
        return base / parts[depth] / parts[depth + 1];
    }
    return std::nullopt;
}

std::optional<std::string> readTable(const fs::path& file) {
    try {
        const FileSnapshot snapshot(file, MountTable::tableLimit);
        const ByteView bytes = snapshot.bytes();
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::nullopt;  // none, unreadable, not a file, or longer than any real one
    }
}

class MountTableFiles : public MountTable {
  public:
    MountTableFiles(fs::path fstab, fs::path mountinfo) : fstab_(std::move(fstab)), mountinfo_(std::move(mountinfo)) {}
    std::optional<std::string> fstab() const override { return readTable(fstab_); }
    std::optional<std::string> mountinfo() const override { return readTable(mountinfo_); }

  private:
    fs::path fstab_, mountinfo_;
};

}  // namespace

std::shared_ptr<const MountTable> MountTable::fromFiles(fs::path fstab, fs::path mountinfo) {
    return std::make_shared<MountTableFiles>(std::move(fstab), std::move(mountinfo));
}

std::shared_ptr<const MountTable> MountTable::system() {
    static const std::shared_ptr<const MountTable> table = fromFiles("/etc/fstab", "/proc/self/mountinfo");
    return table;
}

std::string MountTable::decodedPath(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (size_t at = 0; at < field.size(); ++at) {
        if (field[at] == '\\' && field.size() - at >= 4 && isOctal(field[at + 1]) && isOctal(field[at + 2]) &&
            isOctal(field[at + 3])) {
            const int value = (field[at + 1] - '0') * 64 + (field[at + 2] - '0') * 8 + (field[at + 3] - '0');
            if (value > 0 && value < 256) {
                text.push_back(char(value));
                at += 3;
                continue;
            }
        }
        text.push_back(field[at]);
    }
    return text;
}

std::vector<fs::path> MountTable::listedMountPoints(std::string_view fstab) {
    std::vector<fs::path> points;
    forEachLine(fstab, [&](const std::vector<std::string_view>& fields) {
        if (fields.size() < 2 || fields[0].starts_with('#')) return;
        if (fields.size() >= 3 && fields[2] == "swap") return;
        const std::string point = decodedPath(fields[1]);
        if (point.starts_with('/')) points.push_back(normal(point));
    });
    return points;
}

std::vector<fs::path> MountTable::mountedPoints(std::string_view mountinfo) {
    std::vector<fs::path> points;
    forEachLine(mountinfo, [&](const std::vector<std::string_view>& fields) {
        if (fields.size() < 5) return;
        const std::string point = decodedPath(fields[4]);
        if (point.starts_with('/')) points.push_back(normal(point));
    });
    return points;
}

std::optional<fs::path> MountTable::mountPlaceOf(const fs::path& folder, std::string_view fstab) {
    const fs::path within = normal(folder);
    std::optional<fs::path> place = removablePlaceOf(within);
    size_t deepest = place ? depthHolding(*place, within) : 0;
    for (const fs::path& point : listedMountPoints(fstab)) {
        if (point == point.root_path()) continue;  // the root is mounted whenever anything runs
        if (const size_t depth = depthHolding(point, within); depth > deepest) {
            deepest = depth;
            place = point;
        }
    }
    return place;
}

std::optional<fs::path> MountTable::mountPlaceOf(const fs::path& folder) const {
    std::error_code failed;
    fs::path resolved = fs::weakly_canonical(fs::absolute(folder, failed), failed);
    if (failed) resolved = fs::absolute(folder, failed);
    const std::optional<std::string> table = fstab();
    return mountPlaceOf(resolved, table ? std::string_view(*table) : std::string_view());
}

bool MountTable::nothingMountedOn(const fs::path& place) const {
    const std::optional<std::string> table = mountinfo();
    if (!table) return false;
    const fs::path wanted = normal(place);
    for (const fs::path& point : mountedPoints(*table))
        if (point == wanted) return false;
    return true;
}

std::optional<fs::path> MountTable::unmountedPlaceOf(const fs::path& folder) const {
    std::optional<fs::path> place = mountPlaceOf(folder);
    if (place && nothingMountedOn(*place)) return place;
    return std::nullopt;
}

}  // namespace drovane
