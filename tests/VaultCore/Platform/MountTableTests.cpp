// Where drives and shares are mounted, from fstab and mountinfo texts as the system writes them and as hostile ones
// might be, and from the running system's own tables.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/MountTable.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;

// Tables given as texts: a nullopt one cannot be read.
class FixedMountTable : public MountTable {
  public:
    FixedMountTable(std::optional<std::string> fstab, std::optional<std::string> mountinfo)
        : fstab_(std::move(fstab)), mountinfo_(std::move(mountinfo)) {}
    std::optional<std::string> fstab() const override { return fstab_; }
    std::optional<std::string> mountinfo() const override { return mountinfo_; }

  private:
    std::optional<std::string> fstab_, mountinfo_;
};

const std::string fstab =
    "# /etc/fstab: static file system information.\n"
    "UUID=1b2c-0001 /               ext4    errors=remount-ro 0       1\n"
    "UUID=1b2c-0002 /home           ext4    defaults        0       2\n"
    "UUID=1b2c-0003 none            swap    sw              0       0\n"
    "/dev/sdb1      swap            swap    defaults        0       0\n"
    "\n"
    "   # an indented comment /mnt/commented\n"
    "nas:/export    /mnt/nas        nfs     noauto,user     0       0\n"
    "//nas/music    /mnt/my\\040music cifs  noauto,user     0       0\n"
    "LABEL=backup\t/srv/backup/\text4\tnofail\t0\t2\n"
    "tmpfs          tmp             tmpfs   defaults        0       0\n"
    "lonely\n";

std::vector<fs::path> paths(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

TEST(MountTable, ReadsTheMountPointsAnFstabListsAndNothingElse) {
    EXPECT_EQ(MountTable::listedMountPoints(fstab), paths({"/", "/home", "/mnt/nas", "/mnt/my music", "/srv/backup"}));
}

TEST(MountTable, ReadsTheMountPointsOfMountinfoWithTheirEscapesDecoded) {
    const std::string mountinfo =
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "61 27 0:52 / /mnt/my\\040music rw,relatime shared:30 - cifs //nas/music rw\n"
        "62 27 0:53 / /media/alice/Back\\134slash\\011tab rw - vfat /dev/sdc1 rw\n"
        "63 27 0:54 /\n"
        "64 27 0:55 / relative rw - tmpfs tmpfs rw\n"
        "65 27 0:56 / /mnt/ends\\040 rw - tmpfs tmpfs rw";
    EXPECT_EQ(MountTable::mountedPoints(mountinfo),
              paths({"/", "/mnt/my music", "/media/alice/Back\\slash\ttab", "/mnt/ends "}));
}

// The name of an account this system knows (root), of this test's own user, and a name no account has.
const std::string account = "root";
const std::string noAccount = "usbstick";
std::string ownAccount() {
    const passwd* own = ::getpwuid(::geteuid());
    return own ? own->pw_name : account;
}

TEST(MountTable, TellsAnAccountsNameFromAnyOther) {
    EXPECT_TRUE(MountTable::isAccount(account));
    EXPECT_TRUE(MountTable::isAccount(ownAccount()));
    EXPECT_FALSE(MountTable::isAccount(noAccount));
    EXPECT_FALSE(MountTable::isAccount("usb"));
    EXPECT_FALSE(MountTable::isAccount(""));
    EXPECT_FALSE(MountTable::isAccount(std::string(100000, 'r')));
}

TEST(MountTable, ThePlacesForADriveAtOrAboveAFolder) {
    using Place = MountTable::DrivePlace;
    const fs::path user = "/media/" + account, runUser = "/run/media/" + account;
    struct Case {
        fs::path folder;
        std::vector<Place> places;
        fs::path drivesFolder;
    };
    const std::vector<Case> cases = {
        {"/mnt/nas/Drovane", {{"/mnt/nas", "/mnt/nas"}}, ""},
        {"/mnt/nas", {{"/mnt/nas", "/mnt/nas"}}, ""},
        {"/mnt/nas/", {{"/mnt/nas", "/mnt/nas"}}, ""},
        {"/mnt/./nas//Vault/", {{"/mnt/nas", "/mnt/nas"}}, ""},
        {"/mnt/nasty/Vault", {}, ""},  // a neighbour whose name begins alike
        {"/mnt/nas/../Vault", {}, ""},
        {"/mnt/my music/Vault", {{"/mnt/my music", "/mnt/my music"}}, ""},
        {"/srv/backup/Vault", {{"/srv/backup", "/srv/backup"}}, ""},
        {"/home/alice/Sync", {{"/home", "/home"}}, ""},
        {"/srv/Vault", {}, ""},  // only the root is above it, and the root is always mounted
        // A user's drive, mounted by the desktop at its label.
        {user / "USB STICK/Vault", {{user / "USB STICK", user}}, "/media"},
        {user / "USB/vaults/work", {{user / "USB", user}}, "/media"},
        {user / "USB", {{user / "USB", user}}, "/media"},
        {user, {}, ""},  // the desktop's folder of the user's drives
        {runUser / "USB/Vault", {{runUser / "USB", runUser}}, "/run/media"},
        {runUser, {}, ""},
        // A drive mounted by usbmount, an fstab line or a person, one folder below /media.
        {"/media/" + noAccount + "/Vault", {{"/media/" + noAccount, "/media/" + noAccount}}, "/media"},
        {"/media/usb/vaults/work", {{"/media/usb", "/media/usb"}}, "/media"},
        {"/media/usb", {{"/media/usb", "/media/usb"}}, "/media"},
        {"/run/media/usb/Vault", {{"/run/media/usb", "/run/media/usb"}}, "/run/media"},
        {"/media", {}, ""},
        {"/media/..", {}, ""},
        {"/run/media", {}, ""},
        {"/var/media/usb/Vault", {}, ""},
        {"/run/mediaeval/usb/Vault", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const MountTable::DrivePlaces found = MountTable::drivePlacesOf(c.folder, fstab);
        EXPECT_EQ(found.places, c.places);
        EXPECT_EQ(found.drivesFolder, c.drivesFolder);
    }
    EXPECT_EQ(MountTable::drivePlacesOf("/mnt/./nas//Vault/", fstab).folder, fs::path("/mnt/nas/Vault"));
    // A drive listed below another's place is the deeper one; one listed at a removable drive's place or below it
    // comes first.
    EXPECT_EQ(MountTable::drivePlacesOf("/mnt/nas/disk2/Vault", fstab + "/dev/sdd1 /mnt/nas/disk2 ext4 defaults 0 2\n")
                  .places,
              (std::vector<Place>{{"/mnt/nas/disk2", "/mnt/nas/disk2"}}));
    EXPECT_EQ(MountTable::drivePlacesOf("/media/usb/inner/Vault", "/dev/sde /media/usb/inner ext4 nofail").places,
              (std::vector<Place>{{"/media/usb/inner", "/media/usb/inner"}, {"/media/usb", "/media/usb"}}));
}

TEST(MountTable, HostileTablesNameNoPlaceTheyDoNotSpellOut) {
    const std::vector<std::string> tables = {
        std::string("nas:/x /mnt/n\0as nfs 0 0\n", 24),
        "nas:/x /mnt/nas\\000 nfs 0 0\n",  // an escape of a byte no path holds stays as written
        "nas:/x /mnt/nas\\77 nfs 0 0\n",   // so does a short one
        std::string(100000, '/') + " \n",
        "\xff\xfe /mnt/\xc3\x28 ext4\n",
        "\\\\\\\\ \\\\\\ \\\n",
    };
    for (const std::string& table : tables) {
        SCOPED_TRACE(table.substr(0, 40));
        EXPECT_EQ(MountTable::drivePlacesOf("/mnt/nas/Vault", table).places, std::vector<MountTable::DrivePlace>());
    }
}

// A mountinfo naming these mount points, the root's first, as the kernel writes it.
std::string mountinfoOf(std::initializer_list<std::string> points) {
    std::string text = "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n";
    int id = 40;
    for (std::string point : points) {
        for (size_t at = point.find(' '); at != std::string::npos; at = point.find(' ', at))
            point.replace(at, 1, "\\040");
        text += std::to_string(id) + " 27 0:" + std::to_string(id) + " / " + point + " rw - tmpfs tmpfs rw\n";
        ++id;
    }
    return text;
}

std::optional<fs::path> placeOf(const std::optional<MountTable::DrivePlace>& place) {
    if (!place) return std::nullopt;
    return place->place;
}

// A folder is refused as on an absent drive only when a place for a drive at or above it has nothing mounted over it
// between the place's top and the folder, and the place named is the one where the drive belongs.
TEST(MountTable, APlaceIsUnmountedOnlyWhenNothingThatTheMountinfoNamesPutsTheFolderOnADrive) {
    const std::string media = "/media/" + account, own = "/media/" + ownAccount();
    const std::string disk2 = fstab + "/dev/sdd1 /mnt/nas/disk2 ext4 defaults,nofail 0 2\n";
    const std::string usbLine = "/dev/sdb1 /media/usb vfat noauto,user 0 0\n";
    const std::string innerLine = "/dev/sdb2 /media/usb/inner ext4 noauto,user 0 0\n";
    const std::string mediaLine = "/dev/sdc1 /media ext4 defaults 0 2\n";
    struct Case {
        std::optional<std::string> fstab, mountinfo;
        fs::path folder;
        std::optional<fs::path> unmounted;
    };
    const std::vector<Case> cases = {
        // A drive mounted one folder below /media (usbmount, by hand): it carries folders one and two levels down.
        {"", mountinfoOf({"/media/usb"}), "/media/usb/vaults/work", std::nullopt},
        {"", mountinfoOf({"/media/usb"}), "/media/usb/work", std::nullopt},
        {"", mountinfoOf({"/media/usb"}), "/media/usb", std::nullopt},
        {"", mountinfoOf({}), "/media/usb/vaults/work", "/media/usb"},
        {"", mountinfoOf({}), "/media/usb/work", "/media/usb"},
        {"", mountinfoOf({}), "/media/usb", "/media/usb"},
        {"", mountinfoOf({"/media"}), "/media/usb/vaults/work", "/media/usb"},  // /media itself is no drive's place
        {"", mountinfoOf({"/media/usbkey"}), "/media/usb/work", "/media/usb"},
        {"", mountinfoOf({"/media/usb/vaults/work/inner"}), "/media/usb/vaults/work", "/media/usb"},
        {"", mountinfoOf({"/media/usb/vaults"}), "/media/usb/vaults/work", std::nullopt},
        {"", mountinfoOf({"/media/usb/vaults/work"}), "/media/usb/vaults/work", std::nullopt},
        {"", mountinfoOf({}), "/run/media/usb/Vault", "/run/media/usb"},
        {"", mountinfoOf({"/run/media/usb"}), "/run/media/usb/Vault", std::nullopt},
        // The same by an fstab line.
        {usbLine, mountinfoOf({"/media/usb"}), "/media/usb/vaults/work", std::nullopt},
        {usbLine, mountinfoOf({}), "/media/usb/vaults/work", "/media/usb"},
        {usbLine, mountinfoOf({}), "/media/usb/work", "/media/usb"},
        {usbLine, mountinfoOf({}), "/media/usb", "/media/usb"},
        // A drive the fstab puts below another's place is missing while only the other is mounted.
        {usbLine + innerLine, mountinfoOf({"/media/usb"}), "/media/usb/inner/Vault", "/media/usb/inner"},
        {usbLine + innerLine, mountinfoOf({}), "/media/usb/inner/Vault", "/media/usb/inner"},
        {usbLine + innerLine, mountinfoOf({"/media/usb", "/media/usb/inner"}), "/media/usb/inner/Vault", std::nullopt},
        // A disk the fstab mounts on /media itself puts no drive at a place below it.
        {mediaLine, mountinfoOf({"/media"}), "/media/usb/Vault", "/media/usb"},
        {mediaLine, mountinfoOf({"/media", "/media/usb"}), "/media/usb/Vault", std::nullopt},
        // A user's drive, at its label.
        {"", mountinfoOf({media + "/USB STICK"}), media + "/USB STICK/Vault", std::nullopt},
        {"", mountinfoOf({media + "/USB STICK"}), media + "/USB STICK/vaults/work", std::nullopt},
        {"", mountinfoOf({media + "/USB STICK"}), media + "/USB STICK", std::nullopt},
        {"", mountinfoOf({}), media + "/USB STICK/Vault", media + "/USB STICK"},
        {"", mountinfoOf({}), media + "/USB STICK/vaults/work", media + "/USB STICK"},
        {"", mountinfoOf({}), media + "/USB STICK", media + "/USB STICK"},
        {"", mountinfoOf({media + "/OTHER"}), media + "/USB STICK/Vault", media + "/USB STICK"},
        {"", mountinfoOf({media}), media + "/USB STICK/Vault", std::nullopt},  // a drive over the user's folder
        {"", mountinfoOf({}), own + "/KEY/Vault", own + "/KEY"},
        {"", mountinfoOf({own + "/KEY"}), own + "/KEY/Vault", std::nullopt},
        {"", mountinfoOf({}), "/run/media/" + account + "/KEY/Vault", "/run/media/" + account + "/KEY"},
        {"", mountinfoOf({"/run/media/" + account + "/KEY"}), "/run/media/" + account + "/KEY/Vault", std::nullopt},
        // A folder made in the user's folder of drives is the place of a drive all the same; that folder itself is
        // none, and nor is /media.
        {"", mountinfoOf({}), media + "/Vault", media + "/Vault"},
        {"", mountinfoOf({}), media, std::nullopt},
        {"", mountinfoOf({}), "/media", std::nullopt},
        // An fstab's mount point is filled from there down, never by a share mounted above it.
        {fstab, mountinfoOf({}), "/mnt/nas/Drovane", "/mnt/nas"},
        {fstab, mountinfoOf({"/mnt/nas"}), "/mnt/nas/Drovane", std::nullopt},
        {fstab, mountinfoOf({"/mnt/nas/vaults"}), "/mnt/nas/vaults/work", std::nullopt},
        {fstab, mountinfoOf({"/mnt"}), "/mnt/nas/Drovane", "/mnt/nas"},
        {disk2, mountinfoOf({"/mnt/nas"}), "/mnt/nas/disk2/Vault", "/mnt/nas/disk2"},
        {disk2, mountinfoOf({"/mnt/nas", "/mnt/nas/disk2"}), "/mnt/nas/disk2/Vault", std::nullopt},
        {disk2, mountinfoOf({"/mnt/nas", "/mnt/nas/disk2/Vault"}), "/mnt/nas/disk2/Vault", std::nullopt},
        {fstab, mountinfoOf({"/home"}), "/home/alice/Sync", std::nullopt},
        {fstab, mountinfoOf({"/mnt/my music"}), "/mnt/my music/Vault", std::nullopt},
        {fstab, mountinfoOf({}), "/srv/Drovane", std::nullopt},
        // Without a mountinfo nothing is known to be unmounted; without an fstab it names no place.
        {fstab, std::nullopt, "/mnt/nas/Drovane", std::nullopt},
        {"", std::nullopt, "/media/usb/Vault", std::nullopt},
        {std::nullopt, mountinfoOf({}), "/mnt/nas/Drovane", std::nullopt},
        {std::nullopt, mountinfoOf({}), "/media/usb/Vault", "/media/usb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.native() + " with fstab " + c.fstab.value_or("(none)") + " and mountinfo " +
                     c.mountinfo.value_or("(none)"));
        EXPECT_EQ(placeOf(FixedMountTable(c.fstab, c.mountinfo).unmountedPlaceOf(c.folder)), c.unmounted);
    }
}

TEST(MountTable, FollowsTheLinksOfTheFolderUpToWhereItEnds) {
    test::TempDir dir;
    fs::create_directories(dir / "drive");
    fs::create_symlink(dir / "drive", dir / "link");
    const fs::path drive = fs::canonical(dir / "drive");
    const FixedMountTable table("/dev/sdf " + drive.native() + " ext4 defaults 0 2\n",
                                "27 1 254:0 / / rw - ext4 /dev/vda rw\n");
    EXPECT_EQ(placeOf(table.unmountedPlaceOf(dir / "link" / "not yet made")), drive);
}

TEST(MountTable, TheSystemsTablesAreReadAndATableLongerThanAnyRealOneIsNot) {
    const std::shared_ptr<const MountTable> system = MountTable::system();
    const std::optional<std::string> mountinfo = system->mountinfo();
    ASSERT_TRUE(mountinfo);
    const std::vector<fs::path> mounted = MountTable::mountedPoints(*mountinfo);
    EXPECT_NE(std::find(mounted.begin(), mounted.end(), fs::path("/")), mounted.end());
    EXPECT_EQ(system->fstab().has_value(), fs::exists("/etc/fstab"));

    test::TempDir dir;
    const std::string line = "/dev/sdg /mnt/big ext4 defaults 0 2\n";
    {
        std::ofstream big(dir / "fstab", std::ios::binary);
        for (size_t written = 0; written <= MountTable::tableLimit; written += line.size()) big << line;
    }
    std::ofstream(dir / "small", std::ios::binary) << line;
    EXPECT_EQ(MountTable::fromFiles(dir / "fstab", dir / "small")->fstab(), std::nullopt);
    EXPECT_EQ(MountTable::fromFiles(dir / "small", dir / "none")->mountinfo(), std::nullopt);
    EXPECT_EQ(MountTable::fromFiles(dir / "small", dir / "none")->fstab(), line);
    EXPECT_EQ(MountTable::fromFiles(dir.path(), dir.path())->fstab(), std::nullopt) << "a folder is no table";
}

}  // namespace
}  // namespace drovane
