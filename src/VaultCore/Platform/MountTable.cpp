/*
 * Works out which mount points a folder depends on and whether they are mounted, using fstab and
 * mountinfo texts. drivePlacesOf gathers candidate places: the deepest non-root fstab mount point
 * at or above the folder, and the drive folder under /media or /run/media that the folder lies in,
 * stepping one level deeper when the first name below is an account. unmountedPlaceOf reads
 * mountinfo and returns the first candidate with no mounted point lying between the place's from
 * and the folder. MountTableFiles rereads its files on every call through FileSnapshot; system()
 * shares one instance over the standard files.
 */
#include "Platform/MountTable.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "Platform/FileSnapshot.h"

namespace drovane {

namespace fs = std::filesystem;

namespace {

// The folders whose subfolders are for removable drives: their mount points, or the desktop's folder of one user's.
const fs::path drivesFolders[] = {"/media", "/run/media"};

// Lexically normal, without a trailing slash: "/mnt/nas/" and "/mnt/./nas" are "/mnt/nas".
fs::path normal(const fs::path& path) {
    fs::path result = path.lexically_normal();
    // A trailing slash leaves an empty filename, so parent_path drops it. The root "/" has no
    // relative part and is kept as it is.
    if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
    return result;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// The blank-separated fields of one line.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    // Runs of spaces and tabs separate fields, and leading or trailing blanks make no empty field.
    // Escapes such as \040 are left for decodedPath.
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
        // A last line without a newline is still passed on, and a trailing newline leaves empty
        // text that ends the loop with no extra empty line.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// How many components of `folder` `place` covers when it is `folder` or a folder above it; 0 when it is neither.
size_t depthHolding(const fs::path& place, const fs::path& folder) {
    // The root counts as a component: "/media" against "/media/usb/x" covers "/" and "media",
    // giving 2. A place longer than the folder, or one that differs anywhere, gives 0, and "/"
    // gives 1 for any absolute folder.
    size_t depth = 0;
    auto inFolder = folder.begin();
    for (const fs::path& part : place) {
        if (inFolder == folder.end() || *inFolder != part) return 0;
        ++inFolder;
        ++depth;
    }
    return depth;
}

// The deepest mount point `fstab` lists at or above `folder`, the root aside: it is mounted whenever anything runs.
std::optional<fs::path> listedPlaceOf(const fs::path& folder, std::string_view fstab) {
    std::optional<fs::path> place;
    size_t deepest = 0;
    for (const fs::path& point : MountTable::listedMountPoints(fstab)) {
        // The root is skipped, so a folder under no other listed point gets no fstab place. For
        // example, with "/" and "/home" listed, "/home/u" gets "/home" at depth 2.
        if (point == point.root_path()) continue;
        if (const size_t depth = depthHolding(point, folder); depth > deepest) {
            deepest = depth;
            place = point;
        }
    }
    return place;
}

std::optional<std::string> readTable(const fs::path& file) {
    try {
        // tableLimit bounds the read; any failure makes the table count as absent, not as empty
        // text.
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
    // Each call reads the file afresh, so a mount made meanwhile is seen.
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
    // Built once on first use, which C++ makes thread-safe; the shared files are still reread on
    // each call.
    static const std::shared_ptr<const MountTable> table = fromFiles("/etc/fstab", "/proc/self/mountinfo");
    return table;
}

std::string MountTable::decodedPath(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (size_t at = 0; at < field.size(); ++at) {
        if (field[at] == '\\' && field.size() - at >= 4 && isOctal(field[at + 1]) && isOctal(field[at + 2]) &&
            isOctal(field[at + 3])) {
            // For example, "\040" gives 0*64 + 4*8 + 0 = 32, a space. Only values 1 to 255 are
            // decoded; "\000", or "\777" which gives 511, stays as literal text.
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
        // Comment lines, including ones indented with blanks, lines with fewer than two fields and
        // swap entries give no point. Targets that do not start with "/", such as "none", are
        // dropped below.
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
        // In mountinfo the fifth blank-separated field is the mount point, after the mount id, the
        // parent id, major:minor and the root.
        if (fields.size() < 5) return;
        const std::string point = decodedPath(fields[4]);
        if (point.starts_with('/')) points.push_back(normal(point));
    });
    return points;
}

bool MountTable::isAccount(const std::string& name) {
    constexpr size_t longestName = 256;  // LOGIN_NAME_MAX
    if (name.empty() || name.size() > longestName) return false;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // The buffer starts at sysconf's suggestion or 16384 bytes. On ERANGE it grows fourfold, from
    // 16384 to 65536 to 262144 to 1048576, and then stops; only a successful lookup that found an
    // entry answers true.
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int failed = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (failed != ERANGE || buffer.size() >= (size_t(1) << 20)) return failed == 0 && found;
        buffer.resize(buffer.size() * 4);
    }
}

MountTable::DrivePlaces MountTable::drivePlacesOf(const fs::path& folder, std::string_view fstab) {
    DrivePlaces found{normal(folder), {}, {}};
    if (const std::optional<fs::path> listed = listedPlaceOf(found.folder, fstab))
        found.places.push_back({*listed, *listed});

    // Parts begin with the root, so "/run/media/u/USB/x" splits into "/", "run", "media", "u",
    // "USB", "x"; "/run/media" holds it at depth 3, and parts[3] is "u".
    const std::vector<fs::path> parts(found.folder.begin(), found.folder.end());
    const auto holding = std::find_if(std::begin(drivesFolders), std::end(drivesFolders),
                                      [&](const fs::path& drives) { return depthHolding(drives, found.folder) > 0; });
    if (holding == std::end(drivesFolders)) return found;
    const size_t depth = depthHolding(*holding, found.folder);
    if (parts.size() <= depth) return found;  // the folder of drives itself
    const fs::path below = *holding / parts[depth];
    // A name that is no account is taken as a drive mounted directly in the drives folder, like
    // "/media/usb". An account name steps one level deeper: "/run/media/u/USB" becomes the place,
    // with "/run/media/u" as its second member.
    if (!isAccount(parts[depth].native())) {
        found.places.push_back({below, below});
    } else if (parts.size() > depth + 1) {
        found.places.push_back({below / parts[depth + 1], below});
    } else {
        return found;  // the folder the desktop keeps for this user's drives
    }
    // drivesFolder is set only when a drive place was added; the earlier returns leave it empty.
    found.drivesFolder = *holding;
    return found;
}

std::optional<MountTable::DrivePlace> MountTable::DrivePlaces::unfilledBy(const std::vector<fs::path>& mounted) const {
    for (const DrivePlace& place : places) {
        const auto fills = [&](const fs::path& point) {
            // A mounted point fills the place when it lies at or below the place's from and at or
            // above the folder.
            return depthHolding(place.from, point) > 0 && depthHolding(point, folder) > 0;
        };
        if (std::none_of(mounted.begin(), mounted.end(), fills)) return place;
    }
    return std::nullopt;
}

MountTable::DrivePlaces MountTable::drivePlacesOf(const fs::path& folder) const {
    std::error_code failed;
    // weakly_canonical resolves links along the part of the path that exists; on failure the plain
    // absolute path is used. A missing fstab is treated as empty text, so only drive folders can
    // give places.
    fs::path resolved = fs::weakly_canonical(fs::absolute(folder, failed), failed);
    if (failed) resolved = fs::absolute(folder, failed);
    const std::optional<std::string> table = fstab();
    return drivePlacesOf(resolved, table ? std::string_view(*table) : std::string_view());
}

std::optional<MountTable::DrivePlace> MountTable::unmountedPlaceOf(const DrivePlaces& places) const {
    // With no candidates mountinfo is never read. An unreadable mountinfo also gives nullopt, so
    // nothing is reported unmounted.
    if (places.places.empty()) return std::nullopt;
    const std::optional<std::string> table = mountinfo();
    if (!table) return std::nullopt;
    return places.unfilledBy(mountedPoints(*table));
}

std::optional<MountTable::DrivePlace> MountTable::unmountedPlaceOf(const fs::path& folder) const {
    return unmountedPlaceOf(drivePlacesOf(folder));
}

}  // namespace drovane
