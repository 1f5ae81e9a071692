/*
 * Decides whether an executable sits in a kept place, in a temporary folder, or on a read-only or
 * removable mount. ofThisComputer gathers the surroundings from the environment, Qt's downloads
 * location, /proc/self/mountinfo and the /sys removable flags. parseMountInfo turns the mountinfo
 * text into Mount records. placeOf applies its rules in a fixed order: kept prefixes, then
 * temporary folders, then the deepest mount holding the path. All matching is by whole path parts
 * without resolving anything, so callers must pass absolute, resolved paths.
 */
#include "Shell/InstallLocation.h"

#include <QStandardPaths>
#include <QtGlobal>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace drovane::InstallLocation {

namespace fs = std::filesystem;

namespace {

bool isWithin(const fs::path& path, const fs::path& folder) {
    // An empty folder has no parts, so the loop below would accept every path; an unset variable
    // must match nothing.
    if (folder.empty()) return false;
    auto inPath = path.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++inPath) {
        // "/opt/" splits into "/", "opt" and an empty last part, which is skipped so it still
        // holds "/opt/bin".
        if (part->empty()) continue;  // a trailing separator
        if (inPath == path.end() || *inPath != *part) return false;
    }
    return true;
}

// mountinfo writes a space, tab, newline and backslash in a path as \040, \011, \012 and \134.
std::string unescaped(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // Exactly three octal digits must follow the backslash. "My\040Disk" becomes "My Disk",
        // and i += 3 plus the loop's step skips all four characters.
        if (field[i] == '\\' && i + 3 < field.size() &&
            field.substr(i + 1, 3).find_first_not_of("01234567") == std::string::npos) {
            text += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

bool hasOption(const std::string& options, const std::string& option) {
    // Whole comma-separated items are compared, so "ro" matches neither "rw" nor
    // "errors=remount-ro".
    std::istringstream list(options);
    for (std::string one; std::getline(list, one, ',');)
        if (one == option) return true;
    return false;
}

bool removableInSys(unsigned major, unsigned minor) {
    // A partition's flag is its disk's, in the folder above it.
    const fs::path device = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    // The first file that parses decides; when neither can be read, the device counts as fixed.
    for (const fs::path& flag : {device / "removable", device / ".." / "removable"}) {
        std::ifstream file(flag);
        int value = 0;
        if (file >> value) return value == 1;
    }
    return false;
}

// The folder `name` names, symbolic links resolved; empty when it is unset or not absolute.
fs::path environmentFolder(const char* name) {
    const fs::path value = qEnvironmentVariable(name).toStdString();
    if (!value.is_absolute()) return {};
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(value, error);
    // weakly_canonical resolves links in the part that exists; on failure the raw value is kept.
    return error ? value : resolved;
}

}  // namespace

Place placeOf(const fs::path& executable, const Surroundings& surroundings) {
    // Kept prefixes win over everything, so /opt on a read-only mount still counts as kept.
    for (const fs::path& kept : {fs::path("/usr"), fs::path("/opt"), surroundings.home / ".local"})
        if (isWithin(executable, kept)) return Place::kept;
    for (const fs::path& folder : surroundings.temporaryFolders)
        if (isWithin(executable, folder)) return Place::temporary;
    const Mount* holder = nullptr;
    // The deepest mount point wins by part count: for /home/u/x, "/home" (two parts) beats "/"
    // (one).
    for (const Mount& mount : surroundings.mounts)
        if (isWithin(executable, mount.mountPoint) &&
            (!holder || std::distance(mount.mountPoint.begin(), mount.mountPoint.end()) >
                            std::distance(holder->mountPoint.begin(), holder->mountPoint.end())))
            holder = &mount;
    if (holder && (holder->readOnly || holder->removable)) return Place::removableDisk;
    // No mount holding the path, or one that is neither read-only nor removable, means kept.
    return Place::kept;
}

std::vector<Mount> parseMountInfo(const std::string& text,
                                  const std::function<bool(unsigned major, unsigned minor)>& removableDevice) {
    std::vector<Mount> mounts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, options;
        if (!(fields >> id >> parent >> device >> root >> mountPoint >> options)) continue;
        std::string field;
        // Optional fields are skipped up to the "-" separator.
        while (fields >> field && field != "-") {
        }
        std::string type, source, superOptions;
        // A line without the separator or the three fields after it is skipped.
        if (field != "-" || !(fields >> type >> source >> superOptions)) continue;
        unsigned major = 0, minor = 0;
        // "8:1" gives major 8, minor 1.
        if (std::sscanf(device.c_str(), "%u:%u", &major, &minor) != 2) continue;
        Mount mount;
        mount.mountPoint = unescaped(mountPoint);
        mount.readOnly = hasOption(options, "ro") || hasOption(superOptions, "ro");
        // Major 0 is the kernel's unnamed devices (tmpfs, proc), which have no /sys block entry,
        // so no lookup is made for them.
        mount.removable = isWithin(mount.mountPoint, "/media") || isWithin(mount.mountPoint, "/run/media") ||
                          (major != 0 && removableDevice(major, minor));
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

Surroundings ofThisComputer() {
    Surroundings surroundings;
    surroundings.home = environmentFolder("HOME");
    surroundings.temporaryFolders = {"/tmp", "/var/tmp"};
    if (fs::path tmp = environmentFolder("TMPDIR"); !tmp.empty()) surroundings.temporaryFolders.push_back(tmp);
    const fs::path cache = environmentFolder("XDG_CACHE_HOME");
    surroundings.temporaryFolders.push_back(!cache.empty() ? cache : surroundings.home / ".cache");
    // The desktop's own downloads folder (XDG_DOWNLOAD_DIR in user-dirs.dirs); Qt falls back to ~/Downloads, and
    // says the home folder itself when user-dirs.dirs points it there.
    const fs::path downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
    // Qt may report the home folder itself, checked against both the resolved and the raw $HOME;
    // adding it would make all of home temporary.
    if (downloads.is_absolute() && downloads != surroundings.home &&
        downloads != fs::path(qEnvironmentVariable("HOME").toStdString()))
        surroundings.temporaryFolders.push_back(downloads);
    std::ifstream mountInfo("/proc/self/mountinfo");
    std::stringstream text;
    text << mountInfo.rdbuf();
    // An unreadable mountinfo gives empty text and no mounts, so mount rules then never apply.
    surroundings.mounts = parseMountInfo(text.str(), removableInSys);
    return surroundings;
}

}  // namespace drovane::InstallLocation
