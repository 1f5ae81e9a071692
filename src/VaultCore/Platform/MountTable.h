#pragma once
// Where drives and network shares are mounted: the places the system keeps for them (the mount points its fstab
// lists, and the folders below /media and /run/media, which are for removable drives) and what is mounted now (the
// process's mountinfo). A folder on such a place with no drive mounted over it is the bare folder beneath the drive
// or share: empty, or holding whatever was once written into it, and never what the person keeps there.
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

    // A place where a drive or share is expected at or above a folder.
    struct DrivePlace {
        // Where the drive or share belongs, as the words name it.
        std::filesystem::path place;
        // The highest mount point that puts the folder on the drive: a mount at `from` or below it, and at or above
        // the folder, fills the place.
        std::filesystem::path from;
        bool operator==(const DrivePlace&) const = default;
    };
    // The places where a drive or share is expected at or above one folder. Each must be filled for the folder to be
    // on a drive rather than on the bare folder beneath one.
    struct DrivePlaces {
        // Absolute and lexically normal.
        std::filesystem::path folder;
        // The deepest mount point the fstab lists at or above the folder, when there is one but "/": filled from
        // there down (a share mounted above it does not fill it); then, for a folder below /media or /run/media, the
        // removable drive's place: filled by a mount anywhere below that folder of drives and at or above the folder.
        std::vector<DrivePlace> places;
        // The folder of drives the folder lies below with a removable drive's place (/media or /run/media); empty
        // when it lies below neither.
        std::filesystem::path drivesFolder;

        // The first of `places` that no mount point of `mounted` fills; nullopt when each is filled.
        std::optional<DrivePlace> unfilledBy(const std::vector<std::filesystem::path>& mounted) const;
    };

    // The places where a drive or share is expected at or above `folder`, an absolute path whose ".", "..",
    // repeated and trailing slashes are taken lexically, from the mount points `fstab` lists and, below /media or
    // /run/media (call it <drives>), the removable drive's place: <drives>/<user>/<name> when <user> is an account
    // this system knows (where the desktop mounts a user's drive), <drives>/<name> otherwise (where usbmount, an
    // fstab line or a person mounts one). <drives>/<user> itself is no place: the desktop keeps it for the user's
    // drives.
    static DrivePlaces drivePlacesOf(const std::filesystem::path& folder, std::string_view fstab);
    // Whether `name` is an account's name this system knows (getpwnam); a name longer than any account's is not.
    static bool isAccount(const std::string& name);

    // The mount points `fstab` lists: the second field of each entry, its octal escapes ("\040" for a space)
    // decoded; comments, swap and entries that are not absolute paths are skipped.
    static std::vector<std::filesystem::path> listedMountPoints(std::string_view fstab);
    // The mount points `mountinfo` names: the fifth field of each line, decoded as above.
    static std::vector<std::filesystem::path> mountedPoints(std::string_view mountinfo);
    // A path field of either table with its octal escapes decoded: "\" and three octal digits stand for the byte
    // they name ("\040" a space, "\011" a tab, "\012" a newline, "\134" a backslash); anything else, an escape of
    // no byte ("\000") or a short one included, stands as written.
    static std::string decodedPath(std::string_view field);

    // The places at or above `folder` as drivePlacesOf finds them in this table's fstab. A relative `folder` is taken
    // from the working folder, and the symbolic links of the part of it that exists are followed.
    DrivePlaces drivePlacesOf(const std::filesystem::path& folder) const;
    // The first of `places` that nothing in the mountinfo fills now; nullopt when each is filled, there is none, or
    // the mountinfo cannot be read (nothing is known to be unmounted).
    std::optional<DrivePlace> unmountedPlaceOf(const DrivePlaces& places) const;
    // The same for the places of drivePlacesOf(folder).
    std::optional<DrivePlace> unmountedPlaceOf(const std::filesystem::path& folder) const;
};

}  // namespace drovane
