/*
 * Tests SyncEngine::bootstrap, which builds a new vault folder from a remote that computer a has
 * already pushed. The fixture gives a three items and syncs them to one shared in-memory remote.
 * Each store() call returns a fresh MemoryStore over that remote, so a test can read or edit
 * remote objects through a throwaway client and still inspect only the calls its own bootstrap
 * made. The cases cover a successful join, cleanup after failures, leftover staging folders, and
 * objects the manifest does not list. They also cover passed-over items, lower-case paths, a
 * header the manifest does not name, and a batching store.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Model/ManifestFile.h"
#include "Store/AtomicFile.h"
#include "Support/BatchingMemoryStore.h"
#include "Support/ErrorChecks.h"
#include "Support/FileContents.h"
#include "Support/MemoryStore.h"
#include "Support/SyncComputer.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncEngine.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;
using Method = MemoryStore::Method;

// A remote holding a vault of three items pushed by one computer.
class BootstrapTest : public testing::Test {
  protected:
    // Every remote a opens is a new client over the same shared remote; the sync pushes the items
    // with the passwords "alpha-1", "beta-1" and "gamma-1".
    void SetUp() override {
        a = SyncComputer::withNewVault(0, dir / "a.vault", [this](int) { return store(); });
        for (const char* title : {"alpha", "beta", "gamma"}) items.push_back(a.add(title, std::string(title) + "-1"));
        a.sync();
    }

    // Each call starts with an empty call record, so a store made just before a bootstrap records
    // that bootstrap's traffic alone.
    std::shared_ptr<MemoryStore> store() { return std::make_shared<MemoryStore>(MemoryStore::Options{}, shared); }
    std::shared_ptr<VaultStore> bootstrap(RemoteStore& remote, const fs::path& into,
                                          const std::string& masterPassword = SyncComputer::masterPassword) {
        return SyncEngine::bootstrap(remote, into, password(masterPassword), UUID::random());
    }
    // The remote manifest is decoded through a's vault, since a created it.
    Manifest remoteManifest() { return a.vault->decodeRemoteManifest(store()->object(RemotePaths::manifest)->data); }

    // Nothing of a failed bootstrap is left in `parent`: only the names listed remain.
    static void expectOnly(const fs::path& parent, std::set<std::string> names) {
        // Only the top-level entries are listed; contents of a kept folder are checked with a
        // second call on that folder.
        std::set<std::string> present;
        for (const auto& entry : fs::directory_iterator(parent)) present.insert(entry.path().filename().string());
        EXPECT_EQ(present, names);
    }

    TempDir dir;
    std::shared_ptr<MemoryStore::Remote> shared = std::make_shared<MemoryStore::Remote>();
    SyncComputer a;
    std::vector<UUID> items;
};

TEST_F(BootstrapTest, JoinsWithTheRightPasswordAndStartsFromTheRemoteManifest) {
    auto memory = store();
    fs::path into = dir / "b.vault";
    auto vault = bootstrap(*memory, into);
    ASSERT_TRUE(vault->isUnlocked());
    EXPECT_EQ(vault->loadOverviews().items.size(), 3u);
    EXPECT_EQ(vault->details(items[1]).fields["password"], "beta-1");

    Manifest remote = remoteManifest();
    SyncState state = vault->loadSyncState();
    // The new vault's sync state starts exactly at the remote manifest's generation and versions,
    // with nothing skipped or passed over and an empty filter fingerprint.
    EXPECT_EQ(state.lastGeneration, remote.generation);
    EXPECT_EQ(state.synced, remote.versions);
    EXPECT_TRUE(state.lastSyncAt);
    EXPECT_TRUE(state.skipped.empty());
    EXPECT_EQ(state.filterFingerprint, "");
    EXPECT_TRUE(state.passedOver.empty());
    std::set<std::string> recorded;
    // Objects are keyed by remote path, and only the three item files are recorded, not the header
    // or the manifest.
    for (const auto& [path, known] : state.objects) recorded.insert(path);
    std::set<std::string> expected;
    for (const UUID& id : items) expected.insert(RemotePaths::item(id));
    EXPECT_EQ(recorded, expected);

    // The vault folder and its items folder must be 0700, and every regular file under the vault
    // must be 0600.
    EXPECT_EQ(modeOf(into), 0700u);
    EXPECT_EQ(modeOf(into / "items"), 0700u);
    for (const auto& entry : fs::recursive_directory_iterator(into)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        }
    }
    // No staging folder is left beside the finished vault.
    expectOnly(dir.path(), {"a.vault", "b.vault"});

    // The first ordinary sync finds both sides in step.
    EXPECT_EQ(SyncEngine(vault, store()).sync(), (SyncReport{0, 0, 0, remote.generation}));
}

TEST_F(BootstrapTest, WrongPasswordLeavesNothingBehind) {
    auto memory = store();
    // The target lies under two folders that do not exist yet, so cleanup must also remove the x
    // and y parents bootstrap created.
    expectError(VaultError::authenticationFailed(), [&] { bootstrap(*memory, dir / "x" / "y" / "b.vault", "wrong"); });
    expectOnly(dir.path(), {"a.vault"});  // the parents it had to make are gone too
}

TEST_F(BootstrapTest, ExistingVaultIsRefusedBeforeAnyRemoteCall) {
    auto memory = store();
    expectError(VaultError::io("A vault already exists at " + a.folder.string()),
                [&] { bootstrap(*memory, a.folder); });
    // An empty call record shows that the check ran before any request reached the remote.
    EXPECT_TRUE(memory->calls().empty());
}

TEST_F(BootstrapTest, TargetWithOtherFilesIsLeftAsItWas) {
    fs::path into = dir / "b.vault";
    fs::create_directories(into);
    std::ofstream(into / "notes.txt") << "mine";
    auto memory = store();
    // A target that holds other files makes the final rename fail; the check at position 0
    // requires the error text to begin with "rename: ".
    try {
        bootstrap(*memory, into);
        FAIL() << "expected a rename error";
    } catch (const VaultError& error) {
        EXPECT_EQ(error.kind(), VaultError::Kind::io);
        EXPECT_EQ(error.text().rfind("rename: ", 0), 0u) << error.text();
    }
    expectOnly(dir.path(), {"a.vault", "b.vault"});
    expectOnly(into, {"notes.txt"});
}

TEST_F(BootstrapTest, EmptyTargetFolderIsReplaced) {
    fs::path into = dir / "b.vault";
    fs::create_directories(into);
    auto memory = store();
    // An empty target folder does not block the rename; the join goes through with all three
    // items.
    EXPECT_EQ(bootstrap(*memory, into)->loadOverviews().items.size(), 3u);
}

// A bootstrap that a crash stopped left its staging folder: the next bootstrap into the same place removes it once it
// is older than any bootstrap at work, and leaves a younger one and those of other places alone.
TEST_F(BootstrapTest, StagingFoldersACrashLeftAreRemoved) {
    // Builds a folder with a staging name and a half-written item file; a stale one gets a
    // modification time twice AtomicFile::staleAge in the past.
    auto staging = [&](const std::string& name, bool stale) {
        fs::path folder = dir / name;
        fs::create_directories(folder / "items");
        std::ofstream(folder / "items" / "left.vitem") << "half";
        if (stale) fs::last_write_time(folder, fs::file_time_type::clock::now() - AtomicFile::staleAge * 2);
    };
    // Only bootstrap-1 should go: it is stale and named for b.vault. bootstrap-2 is too young,
    // bootstrap-3 belongs to c.vault, and bootstrap-4 is a symlink into c's folder, which must not
    // be followed or removed.
    staging(".b.vault.bootstrap-1", true);
    staging(".b.vault.bootstrap-2", false);
    staging(".c.vault.bootstrap-3", true);
    fs::create_directory_symlink(dir / ".c.vault.bootstrap-3", dir / ".b.vault.bootstrap-4");

    auto memory = store();
    bootstrap(*memory, dir / "b.vault");
    expectOnly(dir.path(),
               {"a.vault", "b.vault", ".b.vault.bootstrap-2", ".c.vault.bootstrap-3", ".b.vault.bootstrap-4"});
    EXPECT_TRUE(fs::exists(dir / ".c.vault.bootstrap-3" / "items" / "left.vitem"));
}

TEST_F(BootstrapTest, MissingHeaderOrManifestIsNotFoundAndLeavesNothing) {
    for (const std::string& missing : {RemotePaths::manifest, RemotePaths::header}) {
        // The removals accumulate, so the second round has neither object and must report the
        // header as not found.
        store()->removeObject(missing);
        auto memory = store();
        expectError(SyncError::notFound(missing), [&] { bootstrap(*memory, dir / "b.vault"); });
        expectOnly(dir.path(), {"a.vault"});
    }
}

TEST_F(BootstrapTest, ObjectsTheManifestDoesNotListStayOnTheRemoteAndOutOfTheVault) {
    // Another vault's half-finished push and a probe object lie beside the committed vault.
    auto other = makeVault(dir / "other.vault");
    // The foreign item is uploaded under an item path, but a's manifest does not list it.
    UUID foreign = other->save(loginOverview("foreign"), loginDetails("x")).id();
    store()->setObject(RemotePaths::item(foreign), *other->itemData(foreign));
    const std::string probe = "items/.probe-" + UUID::random().uuidString();
    store()->setObject(probe, asBytes("probe"));

    auto memory = store();
    auto vault = bootstrap(*memory, dir / "b.vault");
    // No request of the bootstrap names either path, so objects outside the manifest are never
    // fetched.
    for (const auto& call : memory->calls()) {
        EXPECT_NE(call.path, RemotePaths::item(foreign));
        EXPECT_NE(call.path, probe);
    }
    EXPECT_EQ(vault->itemIDsOnDisk().size(), 3u);
    EXPECT_FALSE(vault->itemData(foreign));
    EXPECT_EQ(vault->loadOverviews().corrupt.size(), 0u);
    EXPECT_TRUE(store()->object(RemotePaths::item(foreign)));
    EXPECT_TRUE(store()->object(probe));
}

// An item the join cannot take, its remote file damaged or gone, is recorded as passed over with why: the new vault
// tells it, never held here, from a file that went missing from the vault folder.
TEST_F(BootstrapTest, ItemsTheJoinPassesOverAreRecordedWithWhy) {
    Bytes damaged = store()->object(RemotePaths::item(items[0]))->data;
    // Flipping bit 0x20 of the middle byte keeps the file present but stops it from opening.
    damaged[damaged.size() / 2] ^= 0x20;
    store()->setObject(RemotePaths::item(items[0]), damaged);
    store()->removeObject(RemotePaths::item(items[1]));

    auto memory = store();
    auto vault = bootstrap(*memory, dir / "b.vault");
    // Passed-over items are keyed by their UUID string, each with the reason the join could not
    // take it.
    EXPECT_EQ(vault->loadSyncState().passedOver,
              (std::map<std::string, UnappliedItem::Reason>{{items[0].uuidString(), UnappliedItem::Reason::damaged},
                                                            {items[1].uuidString(), UnappliedItem::Reason::missing}}));
    const VaultStore::LoadResult listing = vault->loadOverviews();
    EXPECT_EQ(listing.items.size(), 1u);
    using Problem = ItemFileProblem;
    // Listing shows the two items as passedOver problems that carry the remote copy's state, while
    // only the intact third item loads.
    EXPECT_EQ(listing.fileProblems,
              (std::unordered_map<UUID, Problem>{
                  {items[0], {.kind = Problem::Kind::passedOver, .remoteCopy = Problem::RemoteCopy::damaged}},
                  {items[1], {.kind = Problem::Kind::passedOver, .remoteCopy = Problem::RemoteCopy::missing}}}));
}

TEST_F(BootstrapTest, LowerCaseRemotePathIsStoredUnderTheCanonicalName) {
    const std::string upper = RemotePaths::item(items[0]);
    std::string lower = upper;
    // Only the UUID between the items prefix and the item suffix is lower-cased, so the prefix and
    // suffix keep their case.
    std::transform(lower.begin() + RemotePaths::itemsPrefix.size(), lower.end() - RemotePaths::itemSuffix.size(),
                   lower.begin() + RemotePaths::itemsPrefix.size(), [](unsigned char c) { return std::tolower(c); });
    auto object = store()->object(upper);
    store()->removeObject(upper);
    store()->setObject(lower, object->data);

    auto memory = store();
    auto vault = bootstrap(*memory, dir / "b.vault");
    // The local file takes the canonical uuidString name, while the sync state records the remote
    // object under the lower-case path it actually has.
    EXPECT_EQ(vault->itemData(items[0]), object->data);
    EXPECT_TRUE(fs::exists(dir / "b.vault" / "items" / (items[0].uuidString() + ".vitem")));
    SyncState state = vault->loadSyncState();
    EXPECT_EQ(state.objects.count(lower), 1u);
    EXPECT_EQ(state.objects.count(upper), 0u);
}

// A header the manifest does not name is not this vault's committed header, even when the password opens it.
TEST_F(BootstrapTest, HeaderTheManifestDoesNotNameIsRefused) {
    // Changing the password rewrites a's header; uploading it replaces the remote header, while
    // the manifest still holds the hash of the old one.
    a.vault->changePassword(password(SyncComputer::masterPassword), password("newer"), fastKDFParams());
    store()->setObject(RemotePaths::header, a.vault->headerData());  // the manifest still names the old header
    auto memory = store();
    // Even though "newer" opens the uploaded header, the hash mismatch makes the bootstrap fail as
    // a corrupt header.
    expectError(VaultError::corruptHeader(), [&] { bootstrap(*memory, dir / "b.vault", "newer"); });
    expectOnly(dir.path(), {"a.vault"});
}

TEST_F(BootstrapTest, BatchingStoreDownloadsInOneBatchAndPublishesNothing) {
    // The batching store works over the same shared remote that computer a pushed to.
    BatchingMemoryStore git(MemoryStore::Options{}, shared);
    auto vault = bootstrap(git, dir / "b.vault");
    EXPECT_EQ(vault->loadOverviews().items.size(), 3u);
    // A join only reads, so the whole download runs in one batch and publishes nothing.
    EXPECT_EQ(git.batches(), 1);
    EXPECT_EQ(git.publications(), 0);
}

}  // namespace
}  // namespace drovane::test
