#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "Model/ItemFile.h"
#include "Model/ItemFileHeader.h"
#include "Model/ManifestFile.h"
#include "Store/FileIdentity.h"
#include "Support/BatchingMemoryStore.h"
#include "Support/ErrorChecks.h"
#include "Support/MemoryStore.h"
#include "Support/SyncComputer.h"
#include "Support/SyncReportPrinting.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncEngine.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

namespace drovane::test {
namespace {

using Method = MemoryStore::Method;
using ETags = MemoryStore::ETags;

// One computer with a pushed vault of two items over an in-memory remote; a second computer joins when asked.
class SyncEngineTest : public testing::Test {
  protected:
    void SetUp() override {
        a = SyncComputer::withNewVault(0, dir / "a.vault", opener());
        alpha = a.add("alpha", "alpha-1");
        beta = a.add("beta", "beta-1");
        a.sync();
    }

    RemoteOpener opener() {
        return [this](int) { return store(); };
    }
    std::shared_ptr<MemoryStore> store() {
        return std::make_shared<MemoryStore>(MemoryStore::Options{.etags = etags}, shared);
    }
    SyncReport sync(std::shared_ptr<RemoteStore> remote, std::shared_ptr<const SyncFilter> filter = nullptr) {
        if (!filter) filter = std::make_shared<SyncEverything>();
        return SyncEngine(a.vault, std::move(remote), std::move(filter)).sync();
    }
    SyncComputer join() { return SyncComputer::joining(1, dir / "b.vault", opener()); }

    Manifest remoteManifest() { return a.vault->decodeRemoteManifest(store()->object(RemotePaths::manifest)->data); }
    // Seals `manifest` with the vault's key and puts it on the remote behind every store's back.
    void setRemoteManifest(const Manifest& manifest) {
        store()->setObject(RemotePaths::manifest, a.vault->encodeManifest(manifest));
    }
    // Makes every put of `path` lose its race the first `times` times, as if another device had just written it.
    static void loseRaces(MemoryStore& memory, const std::string& path, int times) {
        auto lost = std::make_shared<int>(0);
        memory.setBeforeCall([=](const MemoryStore::Call& call, int) {
            if (call.method == Method::put && call.path == path && (*lost)++ < times) throw SyncError::conflict(path);
        });
    }

    ETags etags = ETags::gitBlob;
    TempDir dir;
    std::shared_ptr<MemoryStore::Remote> shared = std::make_shared<MemoryStore::Remote>();
    SyncComputer a;
    UUID alpha, beta;
};

class SyncEngineOpaqueTest : public SyncEngineTest {
  protected:
    SyncEngineOpaqueTest() { etags = ETags::opaque; }
};

// MARK: - Runs and report

TEST(SyncReportTest, ComparesAllFourFields) {
    EXPECT_EQ(SyncReport(), SyncReport());
    EXPECT_NE((SyncReport{0, 0, 0, 1}), SyncReport());
    EXPECT_NE((SyncReport{0, 1, 0, 0}), SyncReport());
}

TEST_F(SyncEngineTest, LockedVaultFailsBeforeAnyRemoteCall) {
    a.vault->lock();
    auto memory = store();
    auto syncFile = a.folder / SyncState::fileName;
    auto written = std::filesystem::last_write_time(syncFile);
    expectError(VaultError::locked(), [&] { sync(memory); });
    EXPECT_TRUE(memory->calls().empty());
    EXPECT_EQ(std::filesystem::last_write_time(syncFile), written);
}

TEST_F(SyncEngineTest, RoundWithNothingChangedReadsTheManifestAndListsOnce) {
    uint64_t remoteGeneration = remoteManifest().generation;
    auto memory = store();
    SyncReport report = sync(memory);
    EXPECT_EQ(report, (SyncReport{0, 0, 0, remoteGeneration}));
    EXPECT_EQ(memory->calls(),
              (std::vector<MemoryStore::Call>{{Method::get, RemotePaths::manifest, std::nullopt},
                                              {Method::list, RemotePaths::itemsPrefix, std::nullopt}}));
    EXPECT_EQ(a.vault->manifest().generation, remoteGeneration);
    EXPECT_EQ(a.vault->loadSyncState().lastGeneration, remoteGeneration);
}

TEST_F(SyncEngineOpaqueTest, LostManifestRacesAreRetriedWithoutSendingItemsAgain) {
    a.setPassword(alpha, "alpha-2");
    uint64_t remoteGeneration = remoteManifest().generation;
    auto memory = store();
    loseRaces(*memory, RemotePaths::manifest, 2);

    SyncReport report = sync(memory);
    EXPECT_EQ(report.pushed, 1);
    EXPECT_EQ(report.generation, std::max(remoteGeneration, a.vault->manifest().generation));
    EXPECT_EQ(remoteManifest().generation, report.generation);
    int itemPuts = 0;
    for (const auto& call : memory->calls())
        itemPuts += call.method == Method::put && call.path != RemotePaths::manifest;
    EXPECT_EQ(itemPuts, 1) << "runs 2 and 3 recognise the upload of run 1";
    EXPECT_EQ(memory->count(Method::list), 3);
    SyncState saved = a.vault->loadSyncState();
    EXPECT_EQ(saved.lastGeneration, report.generation);
    EXPECT_EQ(saved.synced.at(alpha.uuidString()), 2u);
}

TEST_F(SyncEngineOpaqueTest, ThirdLostRaceIsThrownAndTheWorkingStateSaved) {
    a.setPassword(alpha, "alpha-2");
    SyncState before = a.vault->loadSyncState();
    auto memory = store();
    loseRaces(*memory, RemotePaths::manifest, 3);
    try {
        sync(memory);
        FAIL() << "expected a conflict";
    } catch (const SyncError& error) {
        EXPECT_EQ(error, SyncError::conflict(RemotePaths::manifest));
    }
    EXPECT_EQ(memory->count(Method::list), 3);
    SyncState saved = a.vault->loadSyncState();
    EXPECT_EQ(saved.lastGeneration, before.lastGeneration);
    EXPECT_EQ(saved.synced, before.synced) << "an upload moves no base";
    const std::string path = RemotePaths::item(alpha);
    EXPECT_EQ(saved.objects.at(path).etag, memory->object(path)->etag) << "the upload is remembered";
}

// A sync whose every round loses a race ends with words a person can act on, whatever lost it: another computer's
// commit, a Git push refused, or the person's own saves landing while the sync merged the item. It names no file or
// command, and does not blame another device for this computer's own save.
TEST_F(SyncEngineTest, GivingUpAfterTheLastRoundSaysWhatHappenedAndWhatComesNext) {
    const std::string expected =
        "The vault kept changing, on this computer or another, while the sync ran; it will try again at the next sync.";
    SyncComputer b = join();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<RemoteStore>()> remote;
    };
    const Case cases[] = {
        {"another computer commits before each of its rounds",
         [&] {
             auto memory = store();
             loseRaces(*memory, RemotePaths::manifest, SyncEngine::maxRounds);
             return memory;
         }},
        {"each Git push is refused",
         [&] {
             auto git = std::make_shared<BatchingMemoryStore>(MemoryStore::Options{}, shared);
             git->failNextPublish(SyncError::conflict("git push"));
             git->view().setBeforeCall([git](const MemoryStore::Call& call, int) {
                 if (call.method == Method::get && call.path == RemotePaths::manifest)
                     git->failNextPublish(SyncError::conflict("git push"));
             });
             return git;
         }},
        {"the person saves the item while each round merges it",
         [&] {
             b.setPassword(alpha, "from-b-" + std::to_string(a.passwordValues(alpha).size()));
             b.sync();
             auto memory = store();
             memory->setBeforeCall([&](const MemoryStore::Call& call, int) {
                 if (call.method == Method::get && call.path == RemotePaths::item(alpha))
                     a.setPassword(alpha, "saved while merging " + std::to_string(a.passwordValues(alpha).size()));
             });
             return memory;
         }},
    };
    for (const Case& c : cases) {
        a.setPassword(alpha, std::string("before: ") + c.name);
        try {
            sync(c.remote());
            ADD_FAILURE() << c.name << ": every round was to lose";
        } catch (const SyncError& error) {
            EXPECT_TRUE(error.isConflict()) << c.name;
            EXPECT_EQ(error.what(), expected) << c.name;
        }
    }
}

TEST_F(SyncEngineTest, OtherErrorsEndTheSyncAtOnce) {
    a.setPassword(alpha, "alpha-2");
    auto memory = store();
    memory->failCall(Method::list, 1, SyncError::network("offline"));
    try {
        sync(memory);
        FAIL() << "expected a network error";
    } catch (const SyncError& error) {
        EXPECT_EQ(error, SyncError::network("offline"));
    }
    EXPECT_EQ(memory->count(Method::get), 1) << "no second run";
    EXPECT_EQ(a.vault->loadSyncState().filterFingerprint, "all") << "the working state is saved";
}

// MARK: - Batching stores

class SyncEngineBatchingTest : public SyncEngineTest {
  protected:
    std::shared_ptr<BatchingMemoryStore> batching() {
        return std::make_shared<BatchingMemoryStore>(MemoryStore::Options{}, shared);
    }
};

TEST_F(SyncEngineBatchingTest, EachRunIsOneBatch) {
    auto git = batching();
    a.setPassword(alpha, "alpha-2");
    sync(git);
    EXPECT_EQ(git->batches(), 1);
    EXPECT_EQ(git->publications(), 1);
}

// A refused publish must not leave the round's new generation in the state box: nothing of it was committed.
TEST_F(SyncEngineBatchingTest, RefusedPublishDoesNotRaiseTheRollbackFloor) {
    auto git = batching();
    a.setPassword(alpha, "alpha-2");
    git->failNextPublish(SyncError::conflict("git push"));
    SyncReport report = sync(git);
    EXPECT_EQ(git->batches(), 2);
    EXPECT_EQ(remoteManifest().generation, report.generation);
    EXPECT_EQ(a.vault->loadSyncState().lastGeneration, report.generation);
}

TEST_F(SyncEngineBatchingTest, GivingUpAfterRefusedPublishesKeepsTheCommittedState) {
    auto git = batching();
    a.setPassword(alpha, "alpha-2");
    SyncState before = a.vault->loadSyncState();
    git->failNextPublish(SyncError::conflict("git push"));
    git->view().setBeforeCall([&](const MemoryStore::Call& call, int) {
        if (call.method == Method::get && call.path == RemotePaths::manifest)
            git->failNextPublish(SyncError::conflict("git push"));  // refuses the next batch too
    });
    try {
        sync(git);
        FAIL() << "expected a conflict";
    } catch (const SyncError& error) {
        EXPECT_EQ(error, SyncError::conflict("git push"));
    }
    SyncState saved = a.vault->loadSyncState();
    EXPECT_EQ(saved.lastGeneration, before.lastGeneration);
    EXPECT_EQ(saved.synced, before.synced);
    EXPECT_EQ(saved.objects, before.objects) << "no upload the remote never held is recorded";

    // Another computer commits meanwhile; the next sync sees its edit as new, not as already synchronised.
    SyncComputer b = join();
    b.setPassword(alpha, "from-b");
    b.sync();
    SyncReport report = sync(batching());
    EXPECT_EQ(report.conflicts, 1);
    auto values = a.passwordValues(alpha);
    EXPECT_NE(std::find(values.begin(), values.end(), "from-b"), values.end());
    EXPECT_NE(std::find(values.begin(), values.end(), "alpha-2"), values.end());
}

// Another computer changes an item and pushes just before each of this computer's pushes, so that every sync here
// gives up after its last round, ten syncs in a row. The copies kept for merges, and the notes naming them, stay
// within what the item's copy names instead of growing by every refused round; once a push goes through, every change
// is current on both computers and nothing is tagged.
TEST_F(SyncEngineBatchingTest, KeptCopiesStayBoundedWhileSyncsKeepFailing) {
    SyncComputer b = join();
    a.edit(alpha, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from a"; });
    int pushes = 0;
    auto refusing = [&] {
        auto git = batching();
        git->view().setBeforeCall([&](const MemoryStore::Call& call, int) {
            if (call.method != Method::put || call.path != RemotePaths::manifest) return;
            b.setPassword(alpha, "from b " + std::to_string(++pushes));
            b.sync();
        });
        return git;
    };
    constexpr int failedSyncs = 10;
    for (int failed = 0; failed < failedSyncs; ++failed) EXPECT_THROW(sync(refusing()), SyncError);
    ASSERT_EQ(pushes, failedSyncs * SyncEngine::maxRounds);
    auto entries = [&](const std::filesystem::path& path) {
        std::error_code none;
        long files = 0;
        for (std::filesystem::recursive_directory_iterator it(path, none), end; it != end; it.increment(none))
            files += it->is_regular_file(none) ? 1 : 0;
        return files;
    };
    auto lines = [&](const char* name) {
        std::ifstream in(a.folder / name);
        return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    };
    EXPECT_LE(entries(a.folder / "sync.base"), static_cast<long>(ItemFile::madeFromCap + 1));
    EXPECT_LE(lines("sync.sent") + lines("sync.merged"), static_cast<long>(2 * (ItemFile::madeFromCap + 1)));

    EXPECT_EQ(sync(batching()).conflicts, 0);
    EXPECT_EQ(b.sync().conflicts, 0);
    for (SyncComputer* computer : {&a, &b}) {
        const VaultStore::ItemCopy copy = computer->vault->readForEdit(alpha);
        EXPECT_EQ(copy.details.fields.at("password"), "from b " + std::to_string(pushes)) << computer->index;
        EXPECT_EQ(copy.details.fields.at("notes"), "notes from a") << computer->index;
        EXPECT_TRUE(copy.overview.tags.empty()) << computer->index;
    }
    EXPECT_EQ(a.itemFiles(), b.itemFiles());
}

// MARK: - Manifest and header

TEST_F(SyncEngineTest, MissingRemoteManifestAfterACommitIsARollback) {
    uint64_t floor = a.vault->loadSyncState().lastGeneration;
    store()->removeObject(RemotePaths::manifest);
    expectError(VaultError::rollbackDetected(floor, 0), [&] { sync(store()); });
    EXPECT_FALSE(store()->object(RemotePaths::manifest)) << "nothing is pushed over a vanished vault";
}

TEST_F(SyncEngineTest, OlderRemoteGenerationIsARollback) {
    Manifest remote = remoteManifest();
    SyncState state = a.vault->loadSyncState();
    state.lastGeneration = remote.generation + 1;
    a.vault->saveSyncState(state);
    expectError(VaultError::rollbackDetected(remote.generation + 1, remote.generation), [&] { sync(store()); });
}

// A manifest that does not verify beside this vault's own header is no other vault's: this computer puts its own back.
TEST_F(SyncEngineTest, ManifestSealedUnderAnotherKeyBesideThisVaultsHeaderIsPutBack) {
    auto other = makeVault(dir / "other.vault");
    const Manifest before = remoteManifest();
    store()->setObject(RemotePaths::manifest, other->encodeManifest(before));
    sync(store());
    const Manifest after = remoteManifest();
    EXPECT_GT(after.generation, before.generation);
    EXPECT_EQ(after.versions, before.versions);
    EXPECT_EQ(after.headerHash, before.headerHash);
}

// Beside another vault's header, the manifest is that vault's: nothing is written there.
TEST_F(SyncEngineTest, ManifestSealedUnderAnotherKeyBesideAnotherVaultsHeaderIsCorrupt) {
    auto other = makeVault(dir / "other.vault");
    store()->setObject(RemotePaths::manifest, other->encodeManifest(remoteManifest()));
    store()->setObject(RemotePaths::header, other->headerData());
    a.setPassword(alpha, "alpha-2");
    auto memory = store();
    expectError(VaultError::corruptManifest(), [&] { sync(memory); });
    EXPECT_EQ(memory->count(Method::put), 0);
}

TEST_F(SyncEngineTest, RemoteHeaderThatItsManifestDoesNotNameAndThatDoesNotReadIsCorrupt) {
    Manifest remote = remoteManifest();
    remote.headerHash = ManifestFile::sha256(asBytes("another header"));
    setRemoteManifest(remote);
    Bytes remoteHeader = toBytes("not a header");
    store()->setObject(RemotePaths::header, remoteHeader);
    auto memory = store();
    expectError(VaultError::corruptHeader(), [&] { sync(memory); });
    EXPECT_EQ(memory->count(Method::put), 0);
    EXPECT_EQ(store()->object(RemotePaths::header)->data, remoteHeader);
}

TEST_F(SyncEngineTest, LostHeaderRaceWritesNoManifest) {
    a.vault->changePassword(password(SyncComputer::masterPassword), password("newer"), fastKDFParams());
    Bytes remoteHeader = store()->object(RemotePaths::header)->data;
    auto memory = store();
    loseRaces(*memory, RemotePaths::header, 3);
    try {
        sync(memory);
        FAIL() << "expected a conflict";
    } catch (const SyncError& error) {
        EXPECT_EQ(error, SyncError::conflict(RemotePaths::header));
    }
    for (const auto& call : memory->calls())
        EXPECT_FALSE(call.method == Method::put && call.path == RemotePaths::manifest);
    EXPECT_EQ(store()->object(RemotePaths::header)->data, remoteHeader);
}

// A password changed while a round runs is not what the round settled with the remote: the committed manifest
// keeps naming the header the remote holds, so other computers can still read it, and the next round sends the new
// header.
TEST_F(SyncEngineTest, HeaderChangedDuringARoundIsNamedOnlyOnceItIsSent) {
    bool changed = false;
    sync(intercept(store(), [&](const InterceptedCall& call) {
        if (changed || call.method != InterceptedCall::Method::list) return;
        changed = true;
        a.vault->changePassword(password(SyncComputer::masterPassword), password("newer"), fastKDFParams());
    }));
    ASSERT_TRUE(changed);
    EXPECT_EQ(remoteManifest().headerHash, ManifestFile::sha256(store()->object(RemotePaths::header)->data));
    EXPECT_EQ(a.vault->manifest().headerHash, ManifestFile::sha256(a.vault->headerData()));

    sync(store());
    EXPECT_EQ(store()->object(RemotePaths::header)->data, a.vault->headerData());
    SyncComputer b = SyncComputer::joining(1, dir / "b.vault", opener(), "newer");
    EXPECT_EQ(b.passwords().size(), 2u);
}

TEST_F(SyncEngineTest, CommitTakesAGenerationAboveBothSides) {
    uint64_t remoteGeneration = remoteManifest().generation;
    for (int i = 0; i < 4; ++i) a.setPassword(alpha, "alpha-" + std::to_string(i));  // each save raises the local one
    uint64_t localGeneration = a.vault->manifest().generation;
    ASSERT_GT(localGeneration, remoteGeneration);
    EXPECT_EQ(sync(store()).generation, localGeneration + 1);

    SyncComputer b = join();
    for (int i = 0; i < 3; ++i) b.setPassword(beta, "beta-" + std::to_string(i));
    b.sync();
    uint64_t higherRemote = remoteManifest().generation;
    a.setPassword(alpha, "alpha-last");
    ASSERT_LT(a.vault->manifest().generation, higherRemote);
    EXPECT_EQ(sync(store()).generation, higherRemote + 1);
}

// MARK: - Items

TEST_F(SyncEngineTest, ItemsAreSentInTheOrderOfTheirUpperCaseTexts) {
    for (int i = 0; i < 24; ++i) a.add("item " + std::to_string(i), "pw");
    auto memory = store();
    EXPECT_EQ(sync(memory).pushed, 24);
    std::vector<std::string> sent;
    for (const auto& call : memory->calls())
        if (call.method == Method::put && call.path.starts_with(RemotePaths::itemsPrefix)) sent.push_back(call.path);
    ASSERT_EQ(sent.size(), 24u);
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
}

TEST_F(SyncEngineTest, RemoteOnlyItemTheFilterExcludesIsDownloadedOnceAndSkipped) {
    SyncComputer b = join();
    UUID secret = b.add("private notes", "hidden");
    b.sync();
    const std::string path = RemotePaths::item(secret);
    uint64_t remoteVersion = *remoteManifest().version(secret);

    auto memory = store();
    SyncReport report = sync(memory, std::make_shared<PublicOnly>());
    EXPECT_EQ(report.pulled, 0);
    EXPECT_FALSE(a.vault->itemData(secret));
    EXPECT_EQ(a.vault->loadSyncState().skipped.at(secret.uuidString()), remoteVersion);
    EXPECT_EQ(a.vault->manifest().version(secret), remoteVersion);

    auto again = store();
    sync(again, std::make_shared<PublicOnly>());
    for (const auto& call : again->calls()) EXPECT_NE(call.path, path) << "not downloaded again";
    EXPECT_EQ(remoteManifest().version(secret), remoteVersion) << "the remote keeps its copy";
}

TEST_F(SyncEngineTest, LocalItemTheFilterExcludesStaysOnThisComputer) {
    UUID secret = a.add("private key", "mine");
    SyncReport report = sync(store(), std::make_shared<PublicOnly>());
    EXPECT_EQ(report.pushed, 0);
    EXPECT_FALSE(store()->object(RemotePaths::item(secret)));
    EXPECT_FALSE(remoteManifest().version(secret));
    EXPECT_EQ(a.vault->manifest().version(secret), 1u) << "the local manifest still vouches for it";
    EXPECT_FALSE(a.vault->loadSyncState().synced.count(secret.uuidString()));
}

// Another item's file at an item's path is no copy of it: the local copy takes its place, the computer holding the
// newer one publishes it in turn, and nothing is lost.
TEST_F(SyncEngineTest, AnotherItemsFileAtAnItemsPathIsReplacedByTheLocalCopy) {
    SyncComputer b = join();
    b.setPassword(alpha, "alpha-2");
    b.sync();
    Bytes localAlpha = *a.vault->itemData(alpha);
    store()->setObject(RemotePaths::item(alpha), *b.vault->itemData(beta));  // beta's file at alpha's path
    const SyncReport report = sync(store());
    EXPECT_TRUE(report.unapplied.empty());
    EXPECT_EQ(*a.vault->itemData(alpha), localAlpha);
    EXPECT_EQ(store()->object(RemotePaths::item(alpha))->data, localAlpha);
    b.sync();
    sync(store());
    EXPECT_EQ(a.passwordValues(alpha).front(), "alpha-2");
    EXPECT_EQ(a.itemFiles(), b.itemFiles());
}

// An item whose file is gone from the remote, and which this computer never held, is passed over and named while the
// rest of the vault syncs; the computer holding it puts it back at its next sync.
TEST_F(SyncEngineTest, AListedItemMissingOnTheRemoteIsPassedOverAndPutBackByItsHolder) {
    SyncComputer b = join();
    UUID gamma = b.add("gamma", "gamma-1");
    b.setPassword(beta, "beta-2");
    b.sync();
    store()->removeObject(RemotePaths::item(gamma));
    const SyncReport report = sync(store());
    EXPECT_EQ(report.unapplied, (std::vector<UnappliedItem>{{gamma, "", UnappliedItem::Reason::missing}}));
    EXPECT_EQ(report.pulled, 1) << "beta came down";
    EXPECT_EQ(*remoteManifest().version(gamma), *b.vault->itemVersion(gamma)) << "the remote keeps its entry";
    EXPECT_EQ(b.sync().pushed, 1);
    EXPECT_EQ(sync(store()).pulled, 1);
    EXPECT_EQ(a.passwordValues(gamma).front(), "gamma-1");
}

TEST_F(SyncEngineTest, ObjectsNoManifestNamesAreLeftAlone) {
    const std::string stray = RemotePaths::item(UUID::random());
    store()->setObject(stray, asBytes("not an item"));
    auto memory = store();
    sync(memory);
    for (const auto& call : memory->calls()) EXPECT_NE(call.path, stray);
    EXPECT_TRUE(store()->object(stray));
}

// A round passes over an item file it has read before only while the file keeps the identity it had then: bytes
// damaged in place, with the size and modification time unchanged, are still found and replaced by the remote copy,
// and the items rounds pass over stay in step both ways.
TEST_F(SyncEngineTest, AnItemFileChangedInPlaceIsReadAgainThoughItsSizeAndTimeAreAsBefore) {
    std::this_thread::sleep_for(FileIdentity::settleTime + std::chrono::milliseconds(200));
    EXPECT_EQ(a.sync(), (SyncReport{0, 0, 0, remoteManifest().generation}));  // the files have settled: remembered
    const std::filesystem::path file = a.folder / "items" / (alpha.uuidString() + ".vitem");
    const Bytes original = a.itemFiles().at(alpha.uuidString());
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    {
        std::fstream damaged(file, std::ios::in | std::ios::out | std::ios::binary);
        const size_t inOverviewBox = 60;  // past the 41-byte header and the box's length
        damaged.seekp(static_cast<std::streamoff>(inOverviewBox));
        damaged.put(static_cast<char>(original[inOverviewBox] ^ 0x01));
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    EXPECT_EQ(a.sync().pulled, 1);
    EXPECT_EQ(a.itemFiles().at(alpha.uuidString()), original);

    SyncComputer b = join();
    b.setPassword(beta, "beta-2");
    b.sync();
    a.setPassword(alpha, "alpha-2");
    SyncReport report = a.sync();
    EXPECT_EQ(report.pulled, 1);
    EXPECT_EQ(report.pushed, 1);
    EXPECT_EQ(a.passwords(), (std::map<std::string, std::string>{{"alpha", "alpha-2"}, {"beta", "beta-2"}}));
}

// An item on both sides with identical bytes is never merged, even when nothing remembers that they are the same.
TEST_F(SyncEngineOpaqueTest, IdenticalCopiesWithoutMemoryAreKeptNotMerged) {
    std::filesystem::remove(a.folder / SyncState::fileName);
    auto memory = store();
    SyncReport report = sync(memory);
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(report.pushed, 0);
    EXPECT_EQ(memory->count(Method::put), 0);
    for (const UUID& id : {alpha, beta}) {
        auto tags = a.tags(id);
        EXPECT_EQ(std::find(tags.begin(), tags.end(), "conflict"), tags.end());
    }
    // The fetched objects are remembered: the next round costs the manifest and one listing only.
    auto next = store();
    sync(next);
    EXPECT_EQ(next->calls().size(), 2u);
}

// The remote holds this computer's very bytes of an item, yet its manifest names a newer version: the newer copy is
// another computer's to publish. The item is passed over and named, keeping the remote's entry; the rest syncs.
TEST_F(SyncEngineOpaqueTest, IdenticalBytesUnderANewerRemoteVersionArePassedOver) {
    std::filesystem::remove(a.folder / SyncState::fileName);
    Manifest remote = remoteManifest();
    const uint64_t newer = *remote.version(alpha) + 1;
    remote.set(newer, alpha);
    setRemoteManifest(remote);
    const SyncReport report = sync(store());
    EXPECT_EQ(report.unapplied, (std::vector<UnappliedItem>{{alpha, "alpha", UnappliedItem::Reason::older}}));
    EXPECT_EQ(remoteManifest().version(alpha), newer);
    EXPECT_EQ(a.vault->manifest().version(alpha), ItemFileHeader::decode(*a.vault->itemData(alpha)).version());
}

}  // namespace
}  // namespace drovane::test
