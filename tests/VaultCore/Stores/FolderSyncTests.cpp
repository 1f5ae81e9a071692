// Computers syncing through one folder while one of them hangs in the middle of an upload, holding the folder's lock.
#include <gtest/gtest.h>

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
#include "Sync/FolderStore.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

bool isBelow(const fs::path& file, const fs::path& folder) { return file.native().starts_with(folder.native() + "/"); }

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

}  // namespace drovane::test
