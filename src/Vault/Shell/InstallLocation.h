#pragma once
// Whether the program runs from a place that does not last, so that the launch can warn before the user comes to
// rely on it: an unpacked release archive left in the downloads or cache folder, anything under the temporary
// folders, or a read-only or removable disk. An install the user or the system keeps (/usr, /opt, ~/.local) never
// warns, whatever else holds for it. Pure functions over the surroundings, and one that reads this computer's;
// any thread. The rule (placeOf, parseMountInfo, ofThisComputer) needs QtCore only: drovane-place is built from it
// alone, so that scripts/install can ask before it builds the program whether the program would stay in a folder;
// warningFor's texts live in InstallLocationWarning.cpp.

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace drovane::InstallLocation {

enum class Place {
    kept,           // nothing to say
    temporary,      // the temporary, cache or downloads folder
    removableDisk,  // a read-only or removable mount
};

struct Mount {
    std::filesystem::path mountPoint;
    bool readOnly = false;
    bool removable = false;
};

// What the place of a program depends on, absolute paths throughout.
struct Surroundings {
    std::filesystem::path home;
    // The temporary folders (/tmp, /var/tmp, $TMPDIR), the cache folder and the downloads folder.
    std::vector<std::filesystem::path> temporaryFolders;
    std::vector<Mount> mounts;
};

// The place of the program `executable` (an absolute path with symbolic links resolved). The mount that holds it is
// the one with the longest mount point above it.
Place placeOf(const std::filesystem::path& executable, const Surroundings& surroundings);

struct Warning {
    QString message;              // the alert's title line
    QString informativeText;      // what to do
    std::filesystem::path shown;  // what "Show in File Manager" shows: the install folder, else the executable
};

// The warning for `executable` in `surroundings`; nullopt when it runs from a kept place.
std::optional<Warning> warningFor(const std::filesystem::path& executable, const Surroundings& surroundings);

// The mounts of /proc/self/mountinfo's `text`; `removableDevice(major, minor)` tells whether a block device is
// removable. A mount point under /media or /run/media (where the desktop mounts plugged-in disks) counts as removable
// too. Lines that cannot be read are skipped.
std::vector<Mount> parseMountInfo(const std::string& text,
                                  const std::function<bool(unsigned major, unsigned minor)>& removableDevice);

// This computer's surroundings for this user: $HOME, $TMPDIR, $XDG_CACHE_HOME, the desktop's downloads folder, the
// mounts of this process and the block devices' "removable" flags in /sys.
Surroundings ofThisComputer();

}  // namespace drovane::InstallLocation
