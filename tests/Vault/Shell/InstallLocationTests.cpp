// Where the program may run from without a warning: a table of places on a made-up computer, this computer's mount
// table as the kernel writes it, and the warning's texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Shell/InstallLocation.h"
#include "Support/TempDir.h"

using namespace drovane;
using namespace drovane::InstallLocation;
namespace fs = std::filesystem;

namespace {

Surroundings computer() {
    return {.home = "/home/ada",
            .temporaryFolders = {"/tmp", "/var/tmp", "/home/ada/.cache", "/home/ada/Downloads"},
            .mounts = {{.mountPoint = "/"},
                       {.mountPoint = "/usr", .readOnly = true},
                       {.mountPoint = "/home"},
                       {.mountPoint = "/media/ada/STICK", .removable = true},
                       {.mountPoint = "/mnt/disc", .readOnly = true},
                       {.mountPoint = "/mnt/disc/inner"},
                       {.mountPoint = "/tmp/.mount_drovane", .readOnly = true}}};
}

struct PlaceCase {
    const char* executable;
    Place place;
};

class InstallLocationPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(InstallLocationPlaceTest, OnlyTemporaryPlacesWarn) {
    EXPECT_EQ(placeOf(GetParam().executable, computer()), GetParam().place) << GetParam().executable;
}

INSTANTIATE_TEST_SUITE_P(
    Places, InstallLocationPlaceTest,
    ::testing::Values(
        // Installs the system or the user keeps, even on a read-only mount or below a temporary folder's name.
        PlaceCase{"/usr/bin/drovane", Place::kept}, PlaceCase{"/usr/local/bin/drovane", Place::kept},
        PlaceCase{"/opt/drovane/bin/drovane", Place::kept}, PlaceCase{"/home/ada/.local/bin/drovane", Place::kept},
        PlaceCase{"/home/ada/.local/opt/drovane/bin/drovane", Place::kept},
        // Elsewhere in the home folder or on a writable disk: where the user chose to keep it.
        PlaceCase{"/home/ada/apps/drovane/bin/drovane", Place::kept},
        PlaceCase{"/srv/drovane/bin/drovane", Place::kept},
        PlaceCase{"/tmpfiles/drovane/bin/drovane", Place::kept},  // a folder name that only begins like one
        // An unpacked release archive in the downloads or cache folder, anything under the temporary folders.
        PlaceCase{"/home/ada/Downloads/Drovane-1.2/bin/drovane", Place::temporary},
        PlaceCase{"/home/ada/.cache/com.qorvanti.drovane/unpacked/bin/drovane", Place::temporary},
        PlaceCase{"/tmp/drovane/bin/drovane", Place::temporary}, PlaceCase{"/var/tmp/x/drovane", Place::temporary},
        PlaceCase{"/tmp/.mount_drovane/bin/drovane", Place::temporary},
        // A removable or read-only disk; the innermost mount decides.
        PlaceCase{"/media/ada/STICK/Drovane/bin/drovane", Place::removableDisk},
        PlaceCase{"/mnt/disc/bin/drovane", Place::removableDisk},
        PlaceCase{"/mnt/disc/inner/bin/drovane", Place::kept}));

TEST(InstallLocationTest, AnyUserHomeIsHonouredAsItIs) {
    // A person whose home lies below /tmp (a guest account, a test) still keeps ~/.local.
    Surroundings guest = computer();
    guest.home = "/tmp/guest";
    EXPECT_EQ(placeOf("/tmp/guest/.local/bin/drovane", guest), Place::kept);
    EXPECT_EQ(placeOf("/tmp/guest/bin/drovane", guest), Place::temporary);
}

TEST(InstallLocationTest, TheWarningNamesThePlaceAndShowsTheInstallFolder) {
    EXPECT_FALSE(warningFor("/usr/bin/drovane", computer()));

    std::optional<Warning> temporary = warningFor("/tmp/drovane", computer());
    ASSERT_TRUE(temporary);
    EXPECT_EQ(temporary->message, "Move Drovane to a permanent folder first");
    EXPECT_EQ(temporary->informativeText,
              "Drovane is running from a temporary location. Move its folder to one you keep, such as "
              "~/.local/opt/drovane, and open it from there. Your vault is not affected.");
    EXPECT_EQ(temporary->shown, fs::path("/tmp/drovane"));  // no install folder around it: the program itself

    std::optional<Warning> stick = warningFor("/media/ada/STICK/Drovane/bin/drovane", computer());
    ASSERT_TRUE(stick);
    EXPECT_TRUE(stick->informativeText.startsWith("Drovane is running from a removable or read-only disk. "));

    // A real install folder (bin/drovane beside share/drovane/bundle.json) is what the file manager shows.
    drovane::test::TempDir dir;
    const fs::path folder = dir.path() / "Drovane-1.2";
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "share" / "drovane");
    std::ofstream(folder / "bin" / "drovane") << "";
    std::ofstream(folder / "share" / "drovane" / "bundle.json") << R"({"identifier":"x","version":"1.2"})";
    Surroundings here = computer();
    here.temporaryFolders.push_back(dir.path());
    std::optional<Warning> unpacked = warningFor(folder / "bin" / "drovane", here);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(unpacked->shown, folder);
}

TEST(InstallLocationTest, ReadsTheKernelsMountTable) {
    const std::string text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
        "40 22 8:17 / /mnt/usb\\040stick rw,nosuid shared:9 - vfat /dev/sdb1 rw\n"
        "41 22 11:0 / /mnt/cdrom ro,nosuid master:3 - iso9660 /dev/sr0 ro\n"
        "42 22 8:2 / /data rw - ext4 /dev/sda2 ro\n"
        "43 22 8:3 / /run/media/ada/Backup rw - ext4 /dev/sda3 rw\n"
        "a line that is not a mount\n";
    auto removable = [](unsigned major, unsigned minor) { return major == 8 && minor == 17; };
    const std::vector<Mount> mounts = parseMountInfo(text, removable);
    ASSERT_EQ(mounts.size(), 6u);
    auto at = [&](const char* point) {
        for (const Mount& mount : mounts)
            if (mount.mountPoint == point) return mount;
        ADD_FAILURE() << "no mount at " << point;
        return Mount{};
    };
    EXPECT_FALSE(at("/").readOnly);
    EXPECT_FALSE(at("/").removable);
    EXPECT_FALSE(at("/proc").removable);  // no block device
    EXPECT_TRUE(at("/mnt/usb stick").removable);
    EXPECT_TRUE(at("/mnt/cdrom").readOnly);
    EXPECT_TRUE(at("/data").readOnly);  // the file system itself is read-only
    EXPECT_TRUE(at("/run/media/ada/Backup").removable);
}

TEST(InstallLocationTest, ThisComputersTemporaryFolderWarnsAndItsRootDoesNot) {
    const Surroundings here = ofThisComputer();
    EXPECT_FALSE(here.mounts.empty());
    EXPECT_EQ(placeOf("/tmp/drovane/bin/drovane", here), Place::temporary);
    EXPECT_EQ(placeOf("/usr/bin/drovane", here), Place::kept);
}

}  // namespace
