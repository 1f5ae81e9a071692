// Computers syncing through one folder while one of them hangs in the middle of an upload, holding the folder's lock,
// and through a folder on a drive that is mounted wherever people and programs mount drives, or is not mounted.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "Platform/MountTable.h"
#include "Store/AtomicFile.h"
#include "Support/BindMount.h"
#include "Support/ErrorChecks.h"
#include "Support/StoppedProcess.h"
#include "Support/SyncComputer.h"
#include "Support/SyncErrorPrinting.h"
#include "Support/TempDir.h"
#include "Support/TmpfsMount.h"
#include "Sync/FolderStore.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

bool isBelow(const fs::path& file, const fs::path& folder) { return file.native().starts_with(folder.native() + "/"); }

// Computers syncing through a folder store of `root` that learns from `mounts` where drives go and what is mounted.
RemoteOpener folderOpener(const fs::path& root, std::shared_ptr<const MountTable> mounts) {
    return [root, mounts](int) {
        auto store = std::make_shared<FolderStore>(root);
        store->setMountTable(mounts);
        return store;
    };
}

// The error "Test" (the store's verify) throws for `root`; a test failure when it passes.
SyncError testFailureOf(const fs::path& root, std::shared_ptr<const MountTable> mounts) {
    FolderStore store(root);
    store.setMountTable(std::move(mounts));
    return syncErrorOf([&] { store.verify(); });
}

std::string ownAccount() {
    const passwd* own = ::getpwuid(::geteuid());
    return own ? own->pw_name : "root";
}

}  // namespace

// B stops in its upload once the store has taken the folder's lock. A's sync waits for B only as long as its store's
// patience, ends with the folder's own error and keeps its edit; once B goes on and finishes, the next syncs bring
// both computers every change, with no conflict.
TEST(FolderSync, AComputerStoppedInTheMiddleOfAnUploadHoldsUpTheOthersSyncOnlyForThePatience) {
    TempDir folders;
    const fs::path root = folders / "shared";
    constexpr std::chrono::milliseconds patience{200};
    RemoteOpener open = [root, patience](int) { return std::make_shared<FolderStore>(root, std::nullopt, patience); };
    SyncComputer a = SyncComputer::withNewVault(0, folders / "a.vault", open);
    const UUID alpha = a.add("alpha", "alpha-1");
    a.sync();
    SyncComputer b = SyncComputer::joining(1, folders / "b.vault", open);
    b.add("beta", "beta-1");
    a.setPassword(alpha, "alpha-2");

    StoppedProcess stalled([&](const StoppedProcess::Stop& stop) {
        AtomicFile::ScopedWriteHook hook([&](const fs::path& file) {
            if (isBelow(file, root)) stop();  // its first write into the folder: beta's item file
        });
        b.sync();
        return 0;
    });
    ASSERT_TRUE(stalled.stopped()) << "B's sync ended with " << stalled.exitStatus();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(syncErrorOf([&] { a.sync(); }), SyncError::folderBusy(root.native()));
    EXPECT_GE(std::chrono::steady_clock::now() - start, patience) << "gave up without waiting";
    EXPECT_EQ(a.passwords(), (std::map<std::string, std::string>{{"alpha", "alpha-2"}}));

    ASSERT_EQ(stalled.resumeAndWait(), 0) << "B's sync did not finish";
    b.restart();
    const SyncReport aAfter = a.sync();
    EXPECT_EQ(aAfter.pulled, 1);
    EXPECT_EQ(aAfter.pushed, 1);
    EXPECT_EQ(aAfter.conflicts, 0);
    EXPECT_EQ(b.sync().pulled, 1);
    const std::map<std::string, std::string> both{{"alpha", "alpha-2"}, {"beta", "beta-1"}};
    EXPECT_EQ(a.passwords(), both);
    EXPECT_EQ(b.passwords(), both);
    EXPECT_EQ(a.itemFiles(), b.itemFiles());
}

// A drive mounted on a place the system's fstab keeps for it (here a folder of the test's own, mounted there): while
// nothing is mounted there, neither the first sync nor a later one reads or writes anything of the bare folder beneath
// it, and it says so; mounted again, the sync goes on with what it kept.
TEST(FolderSync, NothingIsReadOrWrittenWhereTheDriveIsNotMounted) {
    TempDir folders;
    fs::create_directories(folders / "disk");
    fs::create_directories(folders / "drive");
    // As the store finds them, following links.
    const fs::path disk = fs::canonical(folders / "disk"), drive = fs::canonical(folders / "drive");
    const fs::path root = drive / "Drovane";
    const fs::path fstab = folders / "fstab";
    std::ofstream(fstab) << "# the backup drive\nLABEL=backup " << drive.native() << " ext4 defaults,nofail 0 2\n";
    const std::shared_ptr<const MountTable> mounts = MountTable::fromFiles(fstab, "/proc/self/mountinfo");
    RemoteOpener open = [root, mounts](int) {
        auto store = std::make_shared<FolderStore>(root);
        store->setMountTable(mounts);
        return store;
    };
    const SyncError notMounted = SyncError::folderNotMounted(root.native(), drive.native());

    SyncComputer a = SyncComputer::withNewVault(0, folders / "a.vault", open);
    a.add("alpha", "alpha-1");
    EXPECT_EQ(syncErrorOf([&] { a.sync(); }), notMounted) << "a first sync";
    EXPECT_TRUE(fs::is_empty(drive)) << "the first sync sent the vault into the bare folder";
    {
        BindMount mounted(disk, drive);
        if (!mounted.ok()) GTEST_SKIP() << "this test program may not mount";
        EXPECT_EQ(a.sync().pushed, 1);
        a.add("beta", "beta-1");
    }
    EXPECT_EQ(syncErrorOf([&] { a.sync(); }), notMounted) << "a later sync";
    EXPECT_TRUE(fs::is_empty(drive));

    BindMount mountedAgain(disk, drive);
    ASSERT_TRUE(mountedAgain.ok());
    EXPECT_EQ(a.sync().pushed, 1);
    EXPECT_EQ(a.passwords(), (std::map<std::string, std::string>{{"alpha", "alpha-1"}, {"beta", "beta-1"}}));
}

// Drives mounted where people and programs mount them, each a file system of the test's own (a tmpfs) over a /media
// of the test's own: one folder below /media (where usbmount, an fstab line or a person mounts one), at the desktop's
// /media/<user>/<label>, and at a mount point the test's fstab lists. While no drive is there, neither a sync nor a
// join nor Test reads or writes anything, and the words name where the drive belongs; with the drive mounted, a sync
// folder one or two levels into it syncs, a second computer joins it, and Test passes.
TEST(FolderSync, AFolderOnADriveIsSyncedWhereverTheDriveIsMountedAndRefusedWhileItIsNot) {
    TempDir folders;
    TmpfsMount media("/media");  // the machine's own /media is never touched
    if (!media.ok()) GTEST_SKIP() << "this test program may not mount";
    fs::create_directories(folders / "drive");
    const fs::path listed = fs::canonical(folders / "drive");
    std::ofstream(folders / "fstab") << "LABEL=backup " << listed.native() << " ext4 defaults,nofail 0 2\n";
    const std::shared_ptr<const MountTable> mounts = MountTable::fromFiles(folders / "fstab", "/proc/self/mountinfo");
    const fs::path user = "/media/" + ownAccount();
    struct Case {
        fs::path drive, root;
        std::string drivesFolder;
    };
    const std::vector<Case> cases = {
        {"/media/usb", "/media/usb/work", "/media"},
        {"/media/usb", "/media/usb/vaults/work", "/media"},
        {user / "KEY", user / "KEY/Vault", "/media"},
        {user / "KEY", user / "KEY/vaults/work", "/media"},
        {listed, listed / "Vault", ""},
        {listed, listed / "vaults/work", ""},
    };
    int computers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.native());
        fs::create_directories(c.drive);  // the bare mount point
        const SyncError notMounted = SyncError::folderNotMounted(c.root.native(), c.drive.native(), c.drivesFolder);
        const RemoteOpener open = folderOpener(c.root, mounts);
        const fs::path vaults = folders / std::to_string(computers++);
        SyncComputer a = SyncComputer::withNewVault(0, vaults / "a", open);
        a.add("alpha", "alpha-1");
        EXPECT_EQ(syncErrorOf([&] { a.sync(); }), notMounted) << "a first sync";
        EXPECT_EQ(testFailureOf(c.root, mounts), notMounted) << "Test";
        EXPECT_TRUE(fs::is_empty(c.drive)) << "something was sent into the bare mount point";
        {
            TmpfsMount drive(c.drive);
            ASSERT_TRUE(drive.ok());
            EXPECT_EQ(a.sync().pushed, 1);
            FolderStore store(c.root);
            store.setMountTable(mounts);
            EXPECT_NO_THROW(store.verify()) << "Test";
            SyncComputer b = SyncComputer::joining(1, vaults / "b", open);
            EXPECT_EQ(b.passwords(), a.passwords());
        }
        a.add("beta", "beta-1");
        EXPECT_EQ(syncErrorOf([&] { a.sync(); }), notMounted) << "a later sync";
        EXPECT_EQ(syncErrorOf([&] { SyncComputer::joining(1, vaults / "c", open); }), notMounted) << "a join";
        EXPECT_EQ(testFailureOf(c.root, mounts), notMounted) << "Test";
        EXPECT_TRUE(fs::is_empty(c.drive)) << "something was sent into the bare mount point";
    }
}

// A folder made by hand where the desktop mounts a user's drives is a drive's place with nothing mounted all the same
// (one found there is most likely what a sync wrote into a drive's bare mount point after the drive went). The words
// say how to sync to a folder on no drive.
TEST(FolderSync, AFolderMadeWhereTheDesktopMountsAUsersDrivesIsRefusedWithTheWayOut) {
    TempDir folders;
    TmpfsMount media("/media");
    if (!media.ok()) GTEST_SKIP() << "this test program may not mount";
    const fs::path user = "/media/" + ownAccount();
    const auto mounts = MountTable::fromFiles(folders / "no fstab", "/proc/self/mountinfo");
    const struct {
        fs::path root, place;
    } cases[] = {{user / "Vault", user / "Vault"}, {user / "vaults/work", user / "vaults"}};
    int computers = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root.native());
        fs::create_directories(c.root);
        const SyncError refused = SyncError::folderNotMounted(c.root.native(), c.place.native(), "/media");
        SyncComputer a =
            SyncComputer::withNewVault(0, folders / std::to_string(computers++), folderOpener(c.root, mounts));
        a.add("alpha", "alpha-1");
        EXPECT_EQ(syncErrorOf([&] { a.sync(); }), refused);
        EXPECT_EQ(testFailureOf(c.root, mounts), refused);
        EXPECT_TRUE(fs::is_empty(c.root));
    }
}

}  // namespace drovane::test
