#pragma once
// Where drives and network shares are mounted: the places the system keeps for them (the mount points its fstab
// lists, and a removable drive's usual place, /media/<user>/<name> or /run/media/<user>/<name>) and what is mounted
// now (the process's mountinfo). A folder on such a place with nothing mounted there is the bare folder beneath the
// drive or share: empty, or holding whatever was once written into it, and never what the person keeps there.
//
// The tables come through this small interface, so that a test hands in texts of its own; the system's are read anew
// at every call, each up to tableLimit bytes, and parsed as untrusted text. Thread-safe.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drovane {

class MountTable {
  public:
    // The most of each table read: far more than any real one holds. A longer table is not read at all.
    static constexpr size_t tableLimit = 4 << 20;

    virtual ~MountTable() = default;
    // The fstab's text; nullopt when there is none or it cannot be read (then it names no place).
    virtual std::optional<std::string> fstab() const = 0;
    // The mountinfo's text; nullopt when it cannot be read (then nothing is known to be unmounted).
    virtual std::optional<std::string> mountinfo() const = 0;

    // The running system's tables: fromFiles("/etc/fstab", "/proc/self/mountinfo").
    static std::shared_ptr<const MountTable> system();
    // Tables read from these files at every call: a file that is missing, cannot be read, is no regular file or is
    // longer than tableLimit reads as nullopt.
    static std::shared_ptr<const MountTable> fromFiles(std::filesystem::path fstab, std::filesystem::path mountinfo);

    // The deepest place at or above `folder` where a drive or share is meant to be mounted: a mount point `fstab`
    // lists (other than "/"), or a removable drive's usual place. `folder` is absolute; ".", ".." and repeated or
    // trailing slashes are taken lexically. nullopt when there is none.
    static std::optional<std::filesystem::path> mountPlaceOf(const std::filesystem::path& folder,
                                                             std::string_view fstab);
    // The mount points `fstab` lists: the second field of each entry, its octal escapes ("\040" for a space)
    // decoded; comments, swap and entries that are not absolute paths are skipped.
    static std::vector<std::filesystem::path> listedMountPoints(std::string_view fstab);
    // The mount points `mountinfo` names: the fifth field of each line, decoded as above.
    static std::vector<std::filesystem::path> mountedPoints(std::string_view mountinfo);
    // A path field of either table with its octal escapes decoded: "\" and three octal digits stand for the byte
    // they name ("\040" a space, "\011" a tab, "\012" a newline, "\134" a backslash); anything else, an escape of
    // no byte ("\000") or a short one included, stands as written.
    static std::string decodedPath(std::string_view field);

    // The place at or above `folder` as mountPlaceOf finds it in this table's fstab. A relative `folder` is taken from
    // the working folder, and the symbolic links of the part of it that exists are followed.
    std::optional<std::filesystem::path> mountPlaceOf(const std::filesystem::path& folder) const;
    // Whether the mountinfo names nothing mounted on `place` (as mountPlaceOf gives it); false when it cannot be read.
    bool nothingMountedOn(const std::filesystem::path& place) const;
    // The place of mountPlaceOf(folder) when nothing is mounted there now; nullopt when there is no such place,
    // something is mounted on it, or the mountinfo cannot be read.
    std::optional<std::filesystem::path> unmountedPlaceOf(const std::filesystem::path& folder) const;
};

}  // namespace drovane
