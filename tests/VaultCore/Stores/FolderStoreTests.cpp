#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <utility>

#include "Platform/MountTable.h"
#include "Store/AtomicFile.h"
#include "Store/FileIdentity.h"
#include "Store/SafeFile.h"
#include "Support/ErrorChecks.h"
#include "Support/FileContents.h"
#include "Support/FullDisk.h"
#include "Support/ReadOnlyMount.h"
#include "Support/RemoteStoreContract.h"
#include "Support/StoppedProcess.h"
#include "Support/TempDir.h"
#include "Sync/BlobFolder.h"
#include "Sync/FolderStore.h"
#include "Sync/GitBlob.h"

using namespace drovane;
using namespace drovane::test;
namespace fs = std::filesystem;

namespace {

struct OwnsTempDir {
    TempDir dir;
};

// A folder store over a root that does not exist yet, inside a temporary folder that goes with the store.
class TemporaryFolderStore : private OwnsTempDir, public FolderStore {
  public:
    TemporaryFolderStore() : FolderStore(dir / "Remote Vault") {}
};

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs `body(i)` for i in [0, count) in child processes released together; returns each child's exit status.
std::vector<int> raceInProcesses(int count, const std::function<int(int)>& body) {
    int gate[2];
    if (::pipe(gate) != 0) return {};
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char ignored;
            while (::read(gate[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            int status = 3;
            try {
                status = body(i);
            } catch (...) {
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // releases every child at once
    std::vector<int> statuses;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return statuses;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Folder, RemoteStoreContract,
                         testing::Values(RemoteStoreFactory{
                             "RealFolder", [] { return std::make_unique<TemporaryFolderStore>(); }, true}),
                         RemoteStoreFactory::name);

TEST(FolderStore, FirstCreateMakesTheRootAndASecondOneConflicts) {
    TempDir dir;
    FolderStore store(dir / "new" / "root");
    EXPECT_FALSE(fs::exists(store.root())) << "constructing touches nothing";
    EXPECT_EQ(store.put("vault.vhdr", asBytes("header"), std::nullopt), GitBlob::sha(asBytes("header")));
    EXPECT_EQ(readText(store.root() / "vault.vhdr"), "header");
    struct stat st {};
    ASSERT_EQ(::stat((store.root() / "vault.vhdr").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    expectError(SyncError::conflict("vault.vhdr"), [&] { store.put("vault.vhdr", asBytes("again"), std::nullopt); });
    EXPECT_EQ(readText(store.root() / "vault.vhdr"), "header");
}

TEST(FolderStore, ReplacingWithIdenticalBytesKeepsTheETag) {
    TemporaryFolderStore store;
    std::string etag = store.put("manifest.vman", asBytes("same"), std::nullopt);
    EXPECT_EQ(store.put("manifest.vman", asBytes("same"), etag), etag);
}

TEST(FolderStore, ReplaceOrRemoveInAMissingRootConflictsOrDoesNothingWithoutCreatingIt) {
    TempDir dir;
    FolderStore store(dir / "absent");
    expectError(SyncError::conflict("vault.vhdr"), [&] { store.put("vault.vhdr", asBytes("x"), std::string("e")); });
    store.remove("vault.vhdr", std::string("e"));
    EXPECT_TRUE(store.list("items/").empty());
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

TEST(FolderStore, ListsOnlyPlainVisibleFilesDirectlyInThePrefix) {
    TempDir dir;
    FolderStore store(dir.path());
    writeFile(dir / "items" / "a.vitem", "a");
    writeFile(dir / "items" / ".hidden.vitem", "hidden");
    writeFile(dir / "items" / "sub" / "b.vitem", "b");
    fs::create_symlink(dir / "items" / "a.vitem", dir / "items" / "l.vitem");
    fs::resize_file((writeFile(dir / "items" / "big.vitem", ""), dir / "items" / "big.vitem"),
                    SafeFile::maximumSize + 1);

    std::map<std::string, std::string> expected{{"items/a.vitem", GitBlob::sha(asBytes("a"))}};
    EXPECT_EQ(store.list("items/"), expected);
    expectError(SyncError::remote(0, "big.vitem is not a plain file of a sensible size; refusing to read it."),
                [&] { store.get("items/big.vitem"); });
    expectError(SyncError::remote(0, "l.vitem is not a plain file of a sensible size; refusing to read it."),
                [&] { store.remove("items/l.vitem", std::nullopt); });
    EXPECT_TRUE(fs::is_symlink(dir / "items" / "l.vitem"));
}

TEST(FolderStore, ProbeLeavesNoFileBehind) {
    TempDir dir;
    FolderStore store(dir / "remote");
    EXPECT_EQ(store.probeConditionalWrites(), ProbeResult::enforced());
    EXPECT_TRUE(fs::is_empty(dir / "remote" / "items"));
}

TEST(FolderStore, DisplayNameIsTheRootFolderName) {
    EXPECT_EQ(FolderStore("/home/me/Vault").displayName(), "Folder Vault");
    EXPECT_EQ(FolderStore("/home/me/Vault/").displayName(), "Folder Vault");
}

TEST(FolderStore, ALockFileThatIsALinkIsNeverOpened) {
    TempDir dir;
    FolderStore store(dir.path());
    fs::create_symlink(dir / "elsewhere", dir / FolderStore::lockFileName);
    const SyncError refused = SyncError::folder(dir.path().native(), ELOOP);
    expectError(refused, [&] { store.put("vault.vhdr", asBytes("x"), std::nullopt); });
    writeFile(dir / "manifest.vman", "m");
    expectError(refused, [&] { store.remove("manifest.vman", std::nullopt); });
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    EXPECT_FALSE(fs::exists(dir / "vault.vhdr"));
    EXPECT_TRUE(fs::exists(dir / "manifest.vman"));
}

// A store over a folder it may not write: each write is refused with the folder and the reason (`systemError`),
// reading goes on, and nothing changed.
void expectWritesRefused(FolderStore& store, const fs::path& root, const std::string& etag, int systemError,
                         const std::string& reason) {
    const SyncError refused = SyncError::folder(root.native(), systemError);
    EXPECT_STREQ(refused.what(), ("Cannot write to the sync folder " + root.native() + ": " + reason + ".").c_str());
    expectError(refused, [&] { store.put("items/a.vitem", asBytes("a"), std::nullopt); });
    expectError(refused, [&] { store.put("manifest.vman", asBytes("m2"), etag); });
    expectError(refused, [&] { store.remove("manifest.vman", std::nullopt); });
    ASSERT_TRUE(store.get("manifest.vman"));
    EXPECT_EQ(store.get("manifest.vman")->etag, etag);
    EXPECT_FALSE(store.get("items/a.vitem"));
}

TEST(FolderStore, AFolderThatCannotBeWrittenIsToldAsTheFoldersWithTheReason) {
    TempDir dir;
    const fs::path root = dir / "Vault";
    writeFile(root / "manifest.vman", "m");
    FolderStore store(root);
    const std::string etag = store.get("manifest.vman")->etag;
    ReadOnlyMount readOnly(root);
    if (!readOnly.ok()) GTEST_SKIP() << "this process may not mount";
    expectWritesRefused(store, root, etag, EROFS, "it is read-only");
}

TEST(FolderStore, AFolderItsUserMayNotWriteIsToldAsTheFolderWithTheReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a folder whatever its permissions say";
    TempDir dir;
    const fs::path root = dir / "Vault";
    writeFile(root / "manifest.vman", "m");
    FolderStore store(root);
    const std::string etag = store.get("manifest.vman")->etag;
    fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec);
    expectWritesRefused(store, root, etag, EACCES, "permission denied");
    fs::permissions(root, fs::perms::owner_all);  // so that the temporary folder can go
}

// Removing what is not there needs no lock, so it succeeds in a folder where none can be taken (read-only, say).
TEST(FolderStore, RemovingAMissingObjectNeedsNoLock) {
    TempDir dir;
    FolderStore store(dir.path());
    fs::create_symlink(dir / "elsewhere", dir / FolderStore::lockFileName);  // no lock can be taken
    EXPECT_NO_THROW(store.remove("items/gone.vitem", std::nullopt));
    EXPECT_NO_THROW(store.remove("items/gone.vitem", std::string("some-etag")));
}

// Every entry below `folder`, hidden ones included.
std::set<fs::path> entriesBelow(const fs::path& folder) {
    std::set<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) found.insert(entry.path());
    return found;
}

// The folder lies on a place fstab keeps for a drive, with nothing mounted there: every call refuses before it reads
// or writes, naming the folder and the place, and leaves the bare folder as it was; with the drive mounted (the
// mountinfo names the place) the store serves as ever.
TEST(FolderStore, AFolderWhoseDriveIsNotMountedIsNeitherReadNorWritten) {
    TempDir dir;
    fs::create_directories(dir / "drive");
    const fs::path drive = fs::canonical(dir / "drive");  // as the store finds it, following links
    writeFile(drive / "Vault" / "manifest.vman", "left in the bare folder");
    const std::string fstab = "//nas/vault " + drive.native() + " cifs noauto,user 0 0\n";
    const std::string mounted =
        "27 1 254:0 / / rw - ext4 /dev/vda rw\n50 27 0:50 / " + drive.native() + " rw - cifs //nas/vault rw\n";
    struct Table : MountTable {
        std::string fstabText, mountinfoText;
        std::optional<std::string> fstab() const override { return fstabText; }
        std::optional<std::string> mountinfo() const override { return mountinfoText; }
    };
    auto table = std::make_shared<Table>();
    table->fstabText = fstab;
    table->mountinfoText = "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
    for (const fs::path& root : {drive, drive / "Vault", drive / "Not yet made"}) {
        SCOPED_TRACE(root.native());
        FolderStore store(root);
        store.setMountTable(table);
        const SyncError refused = SyncError::folderNotMounted(root.native(), drive.native());
        expectError(refused, [&] { store.get("manifest.vman"); });
        expectError(refused, [&] { store.list("items/"); });
        expectError(refused, [&] { store.put("vault.vhdr", asBytes("header"), std::nullopt); });
        expectError(refused, [&] { store.put("manifest.vman", asBytes("x"), GitBlob::sha(asBytes("x"))); });
        expectError(refused, [&] { store.remove("manifest.vman", std::nullopt); });
        expectError(refused, [&] { store.verify(); });
        EXPECT_EQ(entriesBelow(drive), (std::set<fs::path>{drive / "Vault", drive / "Vault" / "manifest.vman"}));
    }
    table->mountinfoText = mounted;
    FolderStore store(drive / "Vault");
    store.setMountTable(table);
    ASSERT_TRUE(store.get("manifest.vman"));
    EXPECT_EQ(store.get("manifest.vman")->data, toBytes("left in the bare folder"));
}

// The text of the SyncError that verifying `root` throws; "" when it passes. The error must be the folder's.
std::string verifyFailure(const fs::path& root) {
    try {
        FolderStore(root).verify();
    } catch (const SyncError& e) {
        EXPECT_EQ(e.kind(), SyncError::Kind::folder) << e.what();
        EXPECT_EQ(e.text(), root.native());
        return e.what();
    }
    return "";
}

std::string refusal(const fs::path& root, const std::string& reason) {
    return "Cannot write to the sync folder " + root.native() + ": " + reason + ".";
}

// Runs `body` as an ordinary user would meet it: in a child process that gives up root's rights (as user and group
// nobody) when this runs as root, as this user otherwise. Returns what `body` returned.
std::string asOrdinaryUser(const std::function<std::string()>& body) {
    int answer[2];
    if (::pipe(answer) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(answer[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                 ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(2);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("threw ") + e.what();
        }
        const bool written = ::write(answer[1], text.data(), text.size()) == ssize_t(text.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(answer[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not run as an ordinary user";
    return text;
}

TEST(FolderStoreVerify, PassesWhereASyncCanWriteAndLeavesNothingBehind) {
    TempDir dir;
    writeFile(dir / "Vault" / "manifest.vman", "m");
    fs::create_directories(dir / "Empty");
    const std::set<fs::path> before = entriesBelow(dir.path());
    for (const fs::path& root : {dir / "Vault", dir / "Empty", dir / "New" / "Deeper" / "Vault", dir / "Vault/"}) {
        EXPECT_EQ(verifyFailure(root), "") << root;
        EXPECT_EQ(entriesBelow(dir.path()), before) << root << ": nothing made, nothing left";
    }
    // A lock another writer holds only means that a sync waits for it.
    const int writer = ::open((dir / "Vault" / FolderStore::lockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_EQ(verifyFailure(dir / "Vault"), "");
    ::close(writer);
}

TEST(FolderStoreVerify, AFolderThatCannotServeIsToldInItsOwnWords) {
    TempDir dir;
    writeFile(dir / "notes.txt", "a file where a folder belongs");
    fs::create_directories(dir / "Linked");
    fs::create_symlink(dir / "elsewhere", dir / "Linked" / FolderStore::lockFileName);
    const std::pair<fs::path, std::string> cases[] = {
        {dir / "notes.txt", refusal(dir / "notes.txt", "it is a file, not a folder")},
        {dir / "notes.txt" / "Drovane",
         refusal(dir / "notes.txt" / "Drovane", (dir / "notes.txt").native() + " is a file, not a folder")},
        {"/proc/nonexistent/drovane", refusal("/proc/nonexistent/drovane", "it cannot be made in /proc")},
        // The lock a sync must take is a link, which the store never follows.
        {dir / "Linked", SyncError::folder((dir / "Linked").native(), ELOOP).what()},
    };
    const std::set<fs::path> before = entriesBelow(dir.path());
    for (const auto& [root, expected] : cases) EXPECT_EQ(verifyFailure(root), expected) << root;
    EXPECT_EQ(entriesBelow(dir.path()), before);
}

TEST(FolderStoreVerify, AReadOnlyFolderFailsAsItsFirstWriteWould) {
    TempDir dir;
    writeFile(dir / "Stick" / "Vault" / "manifest.vman", "m");
    ReadOnlyMount readOnly(dir / "Stick");
    if (!readOnly.ok()) GTEST_SKIP() << "this process may not mount";
    const fs::path existing = dir / "Stick" / "Vault", missing = dir / "Stick" / "New" / "Vault";
    EXPECT_EQ(verifyFailure(existing), SyncError::folder(existing.native(), EROFS).what());
    EXPECT_EQ(verifyFailure(existing), refusal(existing, "it is read-only"));
    EXPECT_EQ(verifyFailure(missing),
              refusal(missing, "it cannot be made: " + (dir / "Stick").native() + " is read-only"));
    // The store itself fails the same way on its first write.
    expectError(SyncError::folder(existing.native(), EROFS),
                [&] { FolderStore(existing).put("vault.vhdr", asBytes("h"), std::nullopt); });
}

// A full disk still takes an empty file and a folder: the Test writes, and syncs, what a first sync would, so the
// vault folder and one still to be made below it both fail as the first sync would, and nothing is left.
TEST(FolderStoreVerify, AFullDiskFailsAsItsFirstWriteWould) {
    TempDir dir;
    const fs::path disk = dir / "Disk";
    fs::create_directories(disk);
    FullDisk full(disk);
    if (!full.ok()) GTEST_SKIP() << "this process may not mount";
    writeFile(disk / "Vault" / "manifest.vman", "m");
    ASSERT_TRUE(full.fill());
    const fs::path existing = disk / "Vault", missing = disk / "New" / "Vault";
    const std::set<fs::path> before = entriesBelow(disk);
    EXPECT_EQ(verifyFailure(existing), SyncError::folder(existing.native(), ENOSPC).what());
    EXPECT_EQ(verifyFailure(existing), refusal(existing, "the disk is full"));
    EXPECT_EQ(verifyFailure(missing), refusal(missing, "it cannot be made in " + disk.native() + ": the disk is full"));
    EXPECT_EQ(entriesBelow(disk), before) << "the Test left something behind";
    // The store itself fails the same way on its first write.
    expectError(SyncError::folder(existing.native(), ENOSPC),
                [&] { FolderStore(existing).put("vault.vhdr", asBytes("h"), std::nullopt); });
}

// Root may write anywhere: the folder another user owns is tried by an ordinary user.
TEST(FolderStoreVerify, AFolderTheUserMayNotWriteIsPermissionDenied) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path locked = dir / "Locked";
    writeFile(locked / "manifest.vman", "m");
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(locked, readable);
    const fs::path missing = locked / "New";
    EXPECT_EQ(asOrdinaryUser([&] { return verifyFailure(locked); }), refusal(locked, "permission denied"));
    EXPECT_EQ(asOrdinaryUser([&] { return verifyFailure(missing); }),
              refusal(missing, "it cannot be made in " + locked.native() + ": permission denied"));
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(entriesBelow(locked), std::set<fs::path>{locked / "manifest.vman"});
}

// What an ordinary user meets reading a sync folder that is not theirs to read: the folder named with the reason,
// never the file inside it and never a network error; a folder not there still holds nothing.
TEST(FolderStore, AFolderTheUserMayNotReadIsToldAsTheFolderWithTheReason) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    const fs::path root = dir / "Vault";
    writeFile(root / "manifest.vman", "m");
    writeFile(root / "items" / "a.vitem", "a");
    // The text of what `body` throws as the user, or "none".
    const auto failure = [](const std::function<void()>& body) {
        return asOrdinaryUser([&] {
            try {
                body();
            } catch (const SyncError& e) {
                return std::string(e.kind() == SyncError::Kind::folder ? "" : "not the folder's: ") + e.what();
            }
            return std::string("none");
        });
    };
    const std::string denied = "Cannot read the sync folder " + root.native() + ": permission denied.";
    const struct {
        const char* name;
        fs::path closed;  // made the owner's only
    } cases[] = {{"the root", root}, {"its items folder", root / "items"}, {"the manifest", root / "manifest.vman"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(root, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(root / "items", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(root / "manifest.vman", fs::perms::owner_read | fs::perms::others_read);
        fs::permissions(c.closed, fs::is_directory(c.closed) ? fs::perms::owner_all : fs::perms::owner_read);
        const bool itemsHidden = c.closed != root / "manifest.vman";
        EXPECT_EQ(failure([&] { FolderStore(root).get("manifest.vman"); }),
                  c.closed == root / "items" ? "none" : denied);
        EXPECT_EQ(failure([&] { FolderStore(root).list("items/"); }), itemsHidden ? denied : "none");
        EXPECT_EQ(failure([&] { FolderStore(root).get("items/a.vitem"); }), itemsHidden ? denied : "none");
    }
    EXPECT_EQ(asOrdinaryUser([&] {
                  FolderStore gone(dir / "Gone");
                  return std::string(!gone.get("manifest.vman") && gone.list("items/").empty() ? "empty" : "not");
              }),
              "empty");
}

TEST(FolderStore, FoldersItMakesAreTheOwnersOnly) {
    TemporaryFolderStore store;
    store.put("items/a.vitem", asBytes("a"), std::nullopt);
    for (const fs::path& folder : {store.root(), store.root() / "items"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

// A symbolic link in place of the items folder would make the store read and write somewhere else.
TEST(FolderStore, ALinkInPlaceOfAFolderIsRefused) {
    TempDir dir;
    writeFile(dir / "elsewhere" / "a.vitem", "outside");
    fs::create_directories(dir / "root");
    fs::create_symlink(dir / "elsewhere", dir / "root" / "items");
    FolderStore store(dir / "root");
    const SyncError refused = SyncError::remote(0, "items is a symbolic link; refusing to use it.");
    expectError(refused, [&] { store.list("items/"); });
    expectError(refused, [&] { store.get("items/a.vitem"); });
    expectError(refused, [&] { store.put("items/b.vitem", asBytes("b"), std::nullopt); });
    expectError(refused, [&] { store.remove("items/a.vitem", std::nullopt); });
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "b.vitem"));
    EXPECT_TRUE(fs::exists(dir / "elsewhere" / "a.vitem"));
}

// Temporary files of writes that a crash interrupted are removed by the next round's listing (or its first write).
// One a writer on this machine holds locked is a write in progress and stays; so does an unlocked one younger than a
// write from another machine may still be on its way.
TEST(FolderStore, ListingRemovesTemporariesThatACrashLeft) {
    for (bool listing : {true, false}) {
        TempDir dir;
        const fs::path stale = dir / "items" / ".a.vitem.tmp-0D3B2A3E-56C7-4C7B-9C50-1E6E3F0C1A2B";
        const fs::path recent = dir / "items" / ".b.vitem.tmp-7F0F0A36-2E8D-4C57-8E9B-6B52B0C1E4D3";
        const fs::path held = dir / "items" / ".d.vitem.tmp-2A3B4C5D-6E7F-4809-8A1B-2C3D4E5F6A7B";
        const fs::path staleTop = dir / ".manifest.vman.tmp-1B2C3D4E-5F60-4718-9A0B-1C2D3E4F5A6B";
        for (const fs::path& file : {stale, recent, held, staleTop}) writeFile(file, "partial");
        for (const fs::path& file : {stale, staleTop, held})
            fs::last_write_time(file, fs::file_time_type::clock::now() - FolderStore::foreignWriteAge * 2);
        int writer = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(writer, LOCK_EX), 0);
        FolderStore store(dir.path());
        if (listing)
            store.list("items/");
        else
            store.put("items/c.vitem", asBytes("c"), std::nullopt);
        EXPECT_FALSE(fs::exists(stale)) << listing;
        EXPECT_FALSE(fs::exists(staleTop)) << listing;
        EXPECT_TRUE(fs::exists(recent)) << listing;
        EXPECT_TRUE(fs::exists(held)) << listing;
        ::close(writer);
    }
}

// A store lives across many syncs: an upload killed after its first round (its temporary file still young then,
// or made later) goes at a later round's listing once it has grown old, while a write still held stays.
TEST(FolderStore, ALaterRoundsListingRemovesTemporariesLeftSinceTheFirst) {
    TempDir dir;
    FolderStore store(dir.path());
    store.put("items/a.vitem", asBytes("a"), std::nullopt);
    store.list("items/");
    const fs::path killed = dir / "items" / ".b.vitem.tmp-3C4D5E6F-7081-4293-A4B5-C6D7E8F90A1B";
    const fs::path held = dir / "items" / ".c.vitem.tmp-4D5E6F70-8192-43A4-B5C6-D7E8F90A1B2C";
    for (const fs::path& file : {killed, held}) writeFile(file, "partial");
    store.list("items/");
    EXPECT_TRUE(fs::exists(killed)) << "young: perhaps another computer's write on its way";
    for (const fs::path& file : {killed, held})
        fs::last_write_time(file, fs::file_time_type::clock::now() - FolderStore::foreignWriteAge * 2);
    int writer = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    store.list("items/");
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(held));
    ::close(writer);
    EXPECT_TRUE(fs::exists(dir / "items" / "a.vitem"));
}

// A write this computer's user started and that was killed leaves a temporary file its name marks as made here: the
// next listing removes it at once, however young, as no writer here holds it; one another computer's write made, on
// its way through a file-syncing service, waits out its age.
TEST(FolderStore, ATemporaryAKilledWriteHereLeftGoesAtTheNextListing) {
    TempDir dir;
    FolderStore store(dir.path());
    store.put("items/a.vitem", asBytes("a"), std::nullopt);
    const fs::path killed = AtomicFile::temporaryPath(dir / "items" / "b.vitem");
    const fs::path held = AtomicFile::temporaryPath(dir / "items" / "c.vitem");
    const fs::path elsewhere = dir / "items" / ".d.vitem.tmp-4D5E6F70-8192-43A4-B5C6-D7E8F90A1B2C";
    for (const fs::path& file : {killed, held, elsewhere}) writeFile(file, "partial");
    int writer = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    store.list("items/");
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(held)) << "a write in progress";
    EXPECT_TRUE(fs::exists(elsewhere)) << "young: perhaps another computer's write on its way";
    ::close(writer);
}

TEST(BlobFolder, APathWithALeadingSlashStaysBelowTheRoot) {
    const std::pair<std::string, std::string> cases[] = {
        {"items/a.vitem", "/srv/root/items/a.vitem"},
        {"/items/a.vitem", "/srv/root/items/a.vitem"},
        {"//vault.vhdr", "/srv/root/vault.vhdr"},
    };
    for (const auto& [relative, expected] : cases)
        EXPECT_EQ(BlobFolder::file("/srv/root", relative).lexically_normal(), fs::path(expected)) << relative;
}

TEST(FolderStore, RacingProcessesCreatingOnePathHaveExactlyOneWinner) {
    TempDir dir;
    const fs::path root = dir / "shared";
    for (int round = 0; round < 10; ++round) {
        const std::string path = RemotePaths::item(UUID::random());
        auto statuses = raceInProcesses(8, [&](int i) {
            FolderStore store(root);
            try {
                store.put(path, asBytes("writer " + std::to_string(i)), std::nullopt);
                return 0;
            } catch (const SyncError& e) {
                return e.isConflict() ? 1 : 2;
            }
        });
        ASSERT_EQ(statuses.size(), 8u);
        int winner = -1, winners = 0;
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(statuses[i] == 0 || statuses[i] == 1) << "child " << i << " status " << statuses[i];
            if (statuses[i] == 0) winner = i, ++winners;
        }
        ASSERT_EQ(winners, 1) << "round " << round;
        EXPECT_EQ(readText(root / path), "writer " + std::to_string(winner));
    }
}

TEST(FolderStore, RacingCompareAndSwapLosesNoUpdate) {
    TempDir dir;
    const fs::path root = dir / "shared";
    FolderStore(root).put("counter", asBytes("0"), std::nullopt);
    constexpr int processes = 6, increments = 25;
    auto statuses = raceInProcesses(processes, [&](int) {
        FolderStore store(root);
        for (int done = 0; done < increments;) {
            auto current = store.get("counter");
            if (!current) return 2;
            try {
                store.put("counter", asBytes(std::to_string(std::stoi(toString(current->data)) + 1)), current->etag);
                ++done;
            } catch (const SyncError& e) {
                if (!e.isConflict()) return 2;
            }
        }
        return 0;
    });
    EXPECT_EQ(statuses, std::vector<int>(processes, 0));
    EXPECT_EQ(readText(root / "counter"), std::to_string(processes * increments));
}

// MARK: - A writer stopped while it holds the folder's lock

namespace {

// Another process's put through a store of `root`, stopped just before it writes its file: holding the folder's lock,
// as a computer that hangs in the middle of an upload does. Resumed, it finishes the put.
std::unique_ptr<StoppedProcess> stoppedPut(const fs::path& root, const std::string& path, const std::string& text,
                                           const std::optional<std::string>& ifMatch) {
    return std::make_unique<StoppedProcess>([=](const StoppedProcess::Stop& stop) {
        AtomicFile::ScopedWriteHook hook([&](const fs::path&) { stop(); });
        FolderStore(root).put(path, asBytes(text), ifMatch);
        return 0;
    });
}

}  // namespace

// Each write waits for the stopped writer only as long as the store's patience, then gives up with the folder's own
// error, having changed nothing; reads go on meanwhile. The lock is never taken from the writer: resumed, it finishes
// its put, and the next write meets its version.
TEST(FolderStore, AWriterStoppedHoldingTheLockHoldsUpWritesOnlyForThePatienceAndLosesNothing) {
    TempDir dir;
    const fs::path root = dir / "shared";
    const std::string first = FolderStore(root).put("items/a.vitem", asBytes("first"), std::nullopt);
    FolderStore(root).put("items/b.vitem", asBytes("kept"), std::nullopt);
    auto other = stoppedPut(root, "items/a.vitem", "theirs", first);
    ASSERT_TRUE(other->stopped()) << "the writer ended with " << other->exitStatus();

    constexpr std::chrono::milliseconds patience{200};
    FolderStore store(root, std::nullopt, patience);
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"replace", [&] { store.put("items/a.vitem", asBytes("mine"), first); }},
        {"create", [&] { store.put("items/c.vitem", asBytes("new"), std::nullopt); }},
        {"remove", [&] { store.remove("items/b.vitem", std::nullopt); }},
    };
    const SyncError busy = SyncError::folderBusy(root.native());
    EXPECT_STREQ(busy.what(), ("Another computer or program is writing to the sync folder " + root.native() +
                               "; the sync will try again.")
                                  .c_str());
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        const auto start = std::chrono::steady_clock::now();
        expectError(busy, write);
        EXPECT_GE(std::chrono::steady_clock::now() - start, patience) << "gave up without waiting";
    }
    const std::map<std::string, std::string> before{{"items/a.vitem", first},
                                                    {"items/b.vitem", GitBlob::sha(asBytes("kept"))}};
    EXPECT_EQ(store.list("items/"), before);
    EXPECT_EQ(store.get("items/a.vitem")->etag, first);

    ASSERT_EQ(other->resumeAndWait(), 0);
    EXPECT_EQ(readText(root / "items/a.vitem"), "theirs");
    expectError(SyncError::conflict("items/a.vitem"), [&] { store.put("items/a.vitem", asBytes("mine"), first); });
    const std::string theirs = GitBlob::sha(asBytes("theirs"));
    EXPECT_EQ(store.put("items/a.vitem", asBytes("mine"), theirs), GitBlob::sha(asBytes("mine")));
    store.put("items/c.vitem", asBytes("new"), std::nullopt);
    store.remove("items/b.vitem", std::nullopt);
    EXPECT_EQ(store.list("items/"),
              (std::map<std::string, std::string>{{"items/a.vitem", GitBlob::sha(asBytes("mine"))},
                                                  {"items/c.vitem", GitBlob::sha(asBytes("new"))}}));
}

// MARK: - Hashes remembered between listings

namespace {

// A cache file that claims `sha` for the file `name` (below `root`) with its identity changed by `change`.
void writeHashCache(const fs::path& cache, const fs::path& root, const std::string& name, const std::string& sha,
                    const std::function<void(FileIdentity&)>& change) {
    FileIdentity identity = *FileIdentity::of(root / name);
    change(identity);
    writeFile(cache, "drovane-blob-hashes 1\n" + sha + " " + std::to_string(identity.device) + " " +
                         std::to_string(identity.inode) + " " + std::to_string(identity.size) + " " +
                         std::to_string(identity.modifiedNs) + " " + std::to_string(identity.changedNs) + " " + name +
                         "\n");
}

const std::string rememberedSha(40, 'a');

}  // namespace

TEST(FolderStoreHashes, AFileIsHashedAgainUnlessEveryPartOfItsIdentityIsTheRememberedOne) {
    struct Case {
        const char* changed;
        std::function<void(FileIdentity&)> change;
        bool remembered;
    };
    const std::vector<Case> cases = {
        {"nothing", [](FileIdentity&) {}, true},
        {"device", [](FileIdentity& id) { ++id.device; }, false},
        {"inode", [](FileIdentity& id) { ++id.inode; }, false},
        {"size", [](FileIdentity& id) { ++id.size; }, false},
        {"modification time", [](FileIdentity& id) { ++id.modifiedNs; }, false},
        {"change time", [](FileIdentity& id) { ++id.changedNs; }, false},
    };
    TempDir dir;
    writeFile(dir / "root" / "items" / "A.vitem", "item bytes");
    const std::string realSha = GitBlob::sha(asBytes("item bytes"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed);
        writeHashCache(dir / "hashes", dir / "root", "items/A.vitem", rememberedSha, c.change);
        FolderStore store(dir / "root", dir / "hashes");
        EXPECT_EQ(store.list("items/").at("items/A.vitem"), c.remembered ? rememberedSha : realSha);
        // Reads and compare-and-swap checks never take a remembered hash.
        EXPECT_EQ(store.get("items/A.vitem")->etag, realSha);
    }
}

TEST(FolderStoreHashes, AFileRewrittenInPlaceWithItsTimeSetBackIsHashedAgain) {
    TempDir dir;
    const fs::path file = dir / "root" / "items" / "A.vitem";
    writeFile(file, "version 1");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    writeHashCache(dir / "hashes", dir / "root", "items/A.vitem", GitBlob::sha(asBytes("version 1")),
                   [](FileIdentity&) {});
    { std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).write("VERSION 2", 9); }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(FolderStore(dir / "root", dir / "hashes").list("items/").at("items/A.vitem"),
              GitBlob::sha(asBytes("VERSION 2")));
}

TEST(FolderStoreHashes, AnUnreadableCacheFileCountsAsEmptyAndAFreshFileIsNotRemembered) {
    TempDir dir;
    writeFile(dir / "root" / "items" / "A.vitem", "item bytes");
    for (const std::string& damaged : {std::string("drovane-blob-hashes 1\nnot a line\n"), std::string("\x01\x02"),
                                       std::string("drovane-blob-hashes 9\n")}) {
        writeFile(dir / "hashes", damaged);
        FolderStore store(dir / "root", dir / "hashes");
        EXPECT_EQ(store.list("items/").at("items/A.vitem"), GitBlob::sha(asBytes("item bytes")));
    }
    // The file changed just now: a rewrite within the file system's clock tick could keep its whole identity.
    EXPECT_EQ(readText(dir / "hashes").find("items/A.vitem"), std::string::npos);
}
