// Where drives and shares are mounted, from fstab and mountinfo texts as the system writes them and as hostile ones
// might be, and from the running system's own tables.

#include <gtest/gtest.h>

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

TEST(MountTable, TheDeepestPlaceForADriveAtOrAboveAFolder) {
    struct Case {
        const char* folder;
        std::optional<fs::path> place;
    };
    const std::vector<Case> cases = {
        {"/mnt/nas/Drovane", "/mnt/nas"},
        {"/mnt/nas", "/mnt/nas"},
        {"/mnt/nas/", "/mnt/nas"},
        {"/mnt/./nas//Vault/", "/mnt/nas"},
        {"/mnt/nasty/Vault", std::nullopt},  // a neighbour whose name begins alike
        {"/mnt/nas/../Vault", std::nullopt},
        {"/mnt/my music/Vault", "/mnt/my music"},
        {"/srv/backup/Vault", "/srv/backup"},
        {"/home/alice/Sync", "/home"},
        {"/srv/Vault", std::nullopt},  // only the root is above it, and the root is always mounted
        {"/media/alice/USB STICK/Vault", "/media/alice/USB STICK"},
        {"/media/alice/USB", "/media/alice/USB"},
        {"/run/media/alice/USB/Vault", "/run/media/alice/USB"},
        {"/media/alice", std::nullopt},
        {"/var/media/alice/USB", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(MountTable::mountPlaceOf(c.folder, fstab), c.place);
    }
    // A drive listed below another's place is the deeper one.
    EXPECT_EQ(MountTable::mountPlaceOf("/mnt/nas/disk2/Vault", fstab + "/dev/sdd1 /mnt/nas/disk2 ext4 defaults 0 2\n"),
              fs::path("/mnt/nas/disk2"));
    EXPECT_EQ(MountTable::mountPlaceOf("/media/alice/USB/inner/Vault", "/dev/sde /media/alice/USB/inner ext4 nofail"),
              fs::path("/media/alice/USB/inner"));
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
        EXPECT_EQ(MountTable::mountPlaceOf("/mnt/nas/Vault", table), std::nullopt);
    }
}

TEST(MountTable, APlaceIsUnmountedOnlyWhenTheMountinfoIsReadAndNamesNothingThere) {
    const std::string withNas = "27 1 254:0 / / rw - ext4 /dev/vda rw\n40 27 0:40 / /mnt/nas rw - nfs nas:/export rw\n";
    const std::string withoutNas = "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
    struct Case {
        std::optional<std::string> fstab, mountinfo;
        const char* folder;
        std::optional<fs::path> unmounted;
    };
    const std::vector<Case> cases = {
        {fstab, withoutNas, "/mnt/nas/Drovane", "/mnt/nas"},
        {fstab, withNas, "/mnt/nas/Drovane", std::nullopt},
        {fstab, std::nullopt, "/mnt/nas/Drovane", std::nullopt},  // nothing is known of what is mounted
        {std::nullopt, withoutNas, "/mnt/nas/Drovane", std::nullopt},
        {std::nullopt, withoutNas, "/media/alice/USB/Drovane", "/media/alice/USB"},
        {fstab, withoutNas, "/srv/Drovane", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(FixedMountTable(c.fstab, c.mountinfo).unmountedPlaceOf(c.folder), c.unmounted);
    }
}

TEST(MountTable, FollowsTheLinksOfTheFolderUpToWhereItEnds) {
    test::TempDir dir;
    fs::create_directories(dir / "drive");
    fs::create_symlink(dir / "drive", dir / "link");
    const fs::path drive = fs::canonical(dir / "drive");
    const FixedMountTable table("/dev/sdf " + drive.native() + " ext4 defaults 0 2\n",
                                "27 1 254:0 / / rw - ext4 /dev/vda rw\n");
    EXPECT_EQ(table.unmountedPlaceOf(dir / "link" / "not yet made"), drive);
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
