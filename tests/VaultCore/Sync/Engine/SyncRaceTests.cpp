// Computers syncing at the same time, each race placed at an exact remote call: no saved edit may be lost and no
// computer may be left failing. Each test runs over Git-blob and opaque ETags.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Model/ItemFile.h"
#include "Model/ManifestFile.h"
#include "Model/VaultHeader.h"
#include "Support/BatchingMemoryStore.h"
#include "Support/ErrorChecks.h"
#include "Support/MemoryStore.h"
#include "Support/SyncComputer.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

namespace drovane::test {
namespace {

using Method = InterceptedCall::Method;
using ETags = MemoryStore::ETags;

bool contains(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// A hook that runs `action` once, just before the first call of `method` on `path`.
InterceptHook before(Method method, std::string path, std::function<void()> action) {
    auto done = std::make_shared<bool>(false);
    return [=](const InterceptedCall& call) {
        if (*done || call.method != method || call.path != path) return;
        *done = true;
        action();
    };
}

// Computer a pushes alpha and beta into an in-memory remote; b joins.
class SyncRaceTest : public testing::TestWithParam<ETags> {
  protected:
    void SetUp() override {
        a = SyncComputer::withNewVault(0, dir / "a.vault", opener());
        alpha = a.add("alpha", "alpha-1");
        beta = a.add("beta", "beta-1");
        a.sync();
        b = SyncComputer::joining(1, dir / "b.vault", opener());
    }

    RemoteOpener opener() {
        return [this](int) { return store(); };
    }
    std::shared_ptr<MemoryStore> store() {
        return std::make_shared<MemoryStore>(MemoryStore::Options{.etags = GetParam()}, shared);
    }
    Manifest remoteManifest() { return a.vault->decodeRemoteManifest(store()->object(RemotePaths::manifest)->data); }

    // `computer` changes its master password from the first one and sends its new header, then stops for good just
    // before its manifest write.
    void changePasswordAndStopBeforeCommit(SyncComputer& computer, const std::string& newPassword) {
        computer.vault->changePassword(password(SyncComputer::masterPassword), password(newPassword), fastKDFParams());
        EXPECT_THROW(
            computer.sync(before(Method::put, RemotePaths::manifest, [] { throw SyncError::network("unplugged"); })),
            SyncError);
    }

    // The header of `holder` is the one `other` holds, the one on the remote, the one its manifest names and the one
    // a computer joining with `joinPassword` gets.
    void expectHeaderEverywhere(SyncComputer& holder, SyncComputer& other, const std::string& joinPassword) {
        const std::string header = GitBlob::sha(holder.vault->headerData());
        EXPECT_EQ(GitBlob::sha(other.vault->headerData()), header);
        EXPECT_EQ(GitBlob::sha(store()->object(RemotePaths::header)->data), header);
        EXPECT_EQ(remoteManifest().headerHash, ManifestFile::sha256(holder.vault->headerData()));
        SyncComputer joined = SyncComputer::joining(3, dir / "joined.vault", opener(), joinPassword);
        EXPECT_EQ(GitBlob::sha(joined.vault->headerData()), header);
    }

    // Both computers hold the remote's items byte for byte, and the remote manifest names what the remote holds.
    void expectInStep() {
        auto files = a.itemFiles();
        EXPECT_EQ(files, b.itemFiles());
        Manifest manifest = remoteManifest();
        for (const auto& [key, bytes] : files) {
            auto object = store()->object("items/" + key + ".vitem");
            ASSERT_TRUE(object) << key;
            EXPECT_EQ(object->data, bytes) << key;
            EXPECT_EQ(manifest.versions.at(key), ItemFileHeader::decode(bytes).version()) << key;
        }
        EXPECT_EQ(manifest.headerHash, ManifestFile::sha256(store()->object(RemotePaths::header)->data));
        EXPECT_EQ(a.vault->headerData(), b.vault->headerData());
    }

    TempDir dir;
    std::shared_ptr<MemoryStore::Remote> shared = std::make_shared<MemoryStore::Remote>();
    SyncComputer a, b;
    UUID alpha, beta;
};

INSTANTIATE_TEST_SUITE_P(ETags, SyncRaceTest, testing::Values(ETags::gitBlob, ETags::opaque),
                         [](const testing::TestParamInfo<ETags>& info) {
                             return info.param == ETags::gitBlob ? std::string("GitBlob") : std::string("Opaque");
                         });

// Another computer commits an edit between this round's read of the manifest and its listing: the listed object is
// newer than the manifest this round decides from, and must be pulled, not overwritten by the older local copy.
TEST_P(SyncRaceTest, ObjectChangedAfterTheManifestWasReadIsNotPushedOver) {
    b.setPassword(alpha, "alpha-2");
    SyncReport report = a.sync(before(Method::list, RemotePaths::itemsPrefix, [&] { b.sync(); }));
    EXPECT_EQ(report.pushed, 0);
    EXPECT_EQ(a.passwords()["alpha"], "alpha-2");
    EXPECT_EQ(b.sync(), (SyncReport{0, 0, 0, report.generation}));
    EXPECT_EQ(b.passwords()["alpha"], "alpha-2");
    expectInStep();
}

// The same edit uploaded but never committed (its computer died before the manifest write): it is still the newest
// copy, and a computer without a change of its own takes it instead of writing the older one over it.
TEST_P(SyncRaceTest, UncommittedUploadOfAnotherComputerIsTakenNotOverwritten) {
    b.setPassword(alpha, "alpha-2");
    EXPECT_THROW(b.sync(before(Method::put, RemotePaths::manifest, [] { throw SyncError::network("unplugged"); })),
                 SyncError);
    a.sync();
    EXPECT_EQ(a.passwords()["alpha"], "alpha-2");
    b.sync();
    expectInStep();
}

// A round pulls b's edit and then loses its manifest write to b's next edit. The pulled copy is not a local change:
// the retry takes the newer edit as it is, without a merge.
TEST_P(SyncRaceTest, PulledCopyIsNoLocalChangeWhenTheRoundIsRetried) {
    b.setPassword(alpha, "alpha-2");
    b.sync();
    SyncReport report = a.sync(before(Method::put, RemotePaths::manifest, [&] {
        b.setPassword(alpha, "alpha-3");
        b.sync();
    }));
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(a.passwords()["alpha"], "alpha-3");
    EXPECT_FALSE(contains(a.tags(alpha), "conflict"));
    b.sync();
    expectInStep();
}

// Timestamps are whole milliseconds: edits a few apart are ordered.
void later() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// A merge is stamped with its own time: an edit made after both sides it merged, but before the merge reached its
// computer, meets a later change and loses to it; its value stays in the history.
TEST_P(SyncRaceTest, MergeOutranksAnEditMadeBeforeItArrived) {
    a.setPassword(alpha, "from-a");
    later();
    b.setPassword(alpha, "from-b");
    later();
    a.sync();
    a.setPassword(alpha, "from-a-later");
    later();
    EXPECT_EQ(b.sync().conflicts, 1);
    EXPECT_EQ(a.sync().conflicts, 1);
    b.sync();
    for (SyncComputer* computer : {&a, &b}) {
        EXPECT_EQ(computer->passwords()["alpha"], "from-b") << computer->index;
        for (const char* value : {"from-a", "from-a-later"})
            EXPECT_TRUE(contains(computer->passwordValues(alpha), value)) << computer->index << " lost " << value;
    }
    expectInStep();
}

// A merged item that loses a second merge keeps what the first merge kept in its history.
TEST_P(SyncRaceTest, SecondMergeKeepsTheHistoryOfBothSides) {
    a.setPassword(alpha, "from-a");
    b.setPassword(alpha, "from-b");
    a.sync();
    b.setPassword(alpha, "from-b-later");
    SyncComputer c = SyncComputer::joining(2, dir / "c.vault", opener());
    later();
    c.setPassword(alpha, "from-c");
    c.sync();
    b.sync();  // merges its two edits with c's later one, which wins
    a.sync();
    c.sync();
    for (SyncComputer* computer : {&a, &b, &c}) {
        auto values = computer->passwordValues(alpha);
        for (const char* value : {"alpha-1", "from-a", "from-b", "from-b-later", "from-c"})
            EXPECT_TRUE(contains(values, value)) << computer->index << " lost " << value;
    }
    EXPECT_EQ(a.itemFiles(), c.itemFiles());
    expectInStep();
}

// A password changed on a computer whose round then loses its manifest write to another computer's commit: the new
// header is on the remote but the committed manifest names the old one. The computer that sent it commits it on its
// retry, and the others adopt it.
TEST_P(SyncRaceTest, PasswordChangeRacingAnotherCommitHeals) {
    a.vault->changePassword(password(SyncComputer::masterPassword), password("newer"), fastKDFParams());
    b.setPassword(beta, "beta-b");
    a.sync(before(Method::put, RemotePaths::manifest, [&] { b.sync(); }));
    b.sync();
    a.sync();
    expectInStep();
    SyncComputer c = SyncComputer::joining(2, dir / "c.vault", opener(), "newer");
    EXPECT_EQ(c.passwords()["beta"], "beta-b");
}

// The same, but the computer that sent the header dies before its manifest write and changes its password again
// before it syncs next.
TEST_P(SyncRaceTest, HeaderSentButNeverCommittedIsReplacedByItsSendersNextHeader) {
    changePasswordAndStopBeforeCommit(a, "newer");
    b.setPassword(beta, "beta-b");
    b.sync();  // its manifest names the old header, the remote holds the new one
    a.vault->changePassword(password("newer"), password("newest"), fastKDFParams());
    a.sync();
    b.sync();
    a.sync();
    expectInStep();
    SyncComputer c = SyncComputer::joining(2, dir / "c.vault", opener(), "newest");
    EXPECT_EQ(c.passwords()["beta"], "beta-b");
}

// The same, but the computer that sent the header never syncs again: the computer holding the header the manifest
// names puts that one back with its next commit, so that a new computer can join with the password the manifest
// vouches for; a header gone from the remote is created again the same way.
TEST_P(SyncRaceTest, HeaderSentByAComputerThatNeverReturnsIsReplacedByTheNamedOne) {
    changePasswordAndStopBeforeCommit(a, "newer");
    b.setPassword(beta, "beta-b");
    b.sync();
    EXPECT_EQ(store()->object(RemotePaths::header)->data, b.vault->headerData());
    SyncComputer c = SyncComputer::joining(2, dir / "c.vault", opener());
    EXPECT_EQ(c.passwords()["beta"], "beta-b");

    store()->removeObject(RemotePaths::header);
    b.setPassword(beta, "beta-b2");
    b.sync();
    EXPECT_EQ(store()->object(RemotePaths::header)->data, b.vault->headerData());
}

// Two computers change their master passwords within the same millisecond: they settle on one header (the one
// with the greater Git blob identifier) instead of each putting its own back at every sync.
TEST_P(SyncRaceTest, PasswordsChangedWithinOneMillisecondSettleOnOneHeader) {
    a.vault->changePassword(password(SyncComputer::masterPassword), password("from-a"), fastKDFParams());
    b.vault->changePassword(password(SyncComputer::masterPassword), password("from-b"), fastKDFParams());
    VaultHeader sameTime = VaultHeader::decode(b.vault->headerData());
    sameTime.updatedAt = a.vault->header().updatedAt;
    b.vault->applyRemoteHeader(sameTime.encoded());
    Bytes winner = std::max(a.vault->headerData(), b.vault->headerData(),
                            [](const Bytes& x, const Bytes& y) { return GitBlob::sha(x) < GitBlob::sha(y); });

    a.sync();
    b.sync();
    a.sync();
    SyncReport settled = b.sync();
    EXPECT_EQ(a.vault->headerData(), winner);
    expectInStep();
    EXPECT_EQ(a.sync(), settled) << "nothing left to commit";
    EXPECT_EQ(b.sync(), settled);
}

// A computer that needs a newer header than its own meets one the remote cannot vouch for yet (sent by a computer
// that stopped before its commit): it leaves the header to that computer and keeps syncing its items meanwhile.
TEST_P(SyncRaceTest, ComputerWaitingForAHeaderStillSyncsItsItems) {
    SyncComputer c = SyncComputer::joining(2, dir / "c.vault", opener());
    b.vault->changePassword(password(SyncComputer::masterPassword), password("newer"), fastKDFParams());
    b.sync();
    later();
    changePasswordAndStopBeforeCommit(a, "newest");
    c.setPassword(alpha, "alpha-c");
    EXPECT_NO_THROW(c.sync());
    EXPECT_NO_THROW(b.sync());
    EXPECT_EQ(b.passwords()["alpha"], "alpha-c");

    a.sync();
    b.sync();
    c.sync();
    expectInStep();
    EXPECT_EQ(c.vault->headerData(), a.vault->headerData());
    SyncComputer d = SyncComputer::joining(3, dir / "d.vault", opener(), "newest");
    EXPECT_EQ(d.passwords()["alpha"], "alpha-c");
}

// A computer that missed a password change meets a newer header that the computer which sent it never commits (it
// never returns), and nobody else has anything to commit: the computer holding the named header must still learn
// that it has to put it back, so that the computer left behind adopts it and a new one can join.
TEST_P(SyncRaceTest, HeaderNobodyCommitsLeavesNoComputerBehind) {
    SyncComputer c = SyncComputer::joining(2, dir / "c.vault", opener());
    b.vault->changePassword(password(SyncComputer::masterPassword), password("newer"), fastKDFParams());
    b.sync();
    later();
    changePasswordAndStopBeforeCommit(a, "newest");

    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_NO_THROW(c.sync());
        EXPECT_NO_THROW(b.sync());
    }
    c.sync();
    expectHeaderEverywhere(b, c, "newer");
    SyncReport settled = c.sync();
    EXPECT_EQ(b.sync().generation, settled.generation) << "one commit to be heard, not one at every sync";
    EXPECT_EQ(c.sync().generation, settled.generation);
}

// The same, but the computer that held the named header has changed its password since, earlier than the header
// nobody commits: nobody holds the named header to put back. Having made the header known once, a computer waiting
// for it replaces it with its own at its next sync, as it would any older header.
TEST_P(SyncRaceTest, HeaderNobodyCommitsIsReplacedWhenNobodyHoldsTheNamedOne) {
    SyncComputer c = SyncComputer::joining(2, dir / "c.vault", opener());
    b.vault->changePassword(password(SyncComputer::masterPassword), password("newer"), fastKDFParams());
    b.sync();
    later();
    b.vault->changePassword(password("newer"), password("newer again"), fastKDFParams());
    later();
    changePasswordAndStopBeforeCommit(a, "newest");

    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_NO_THROW(b.sync());
        EXPECT_NO_THROW(c.sync());
    }
    expectHeaderEverywhere(b, c, "newer again");
}

// A computer joining while a header is on its way waits for the commit that names it.
TEST_P(SyncRaceTest, JoiningWhileAHeaderIsOnItsWayWaitsForItsCommit) {
    changePasswordAndStopBeforeCommit(a, "newer");
    int headerReads = 0;
    RemoteOpener joinerOpener = [&](int) {
        return intercept(store(), [&](const InterceptedCall& call) {
            if (call.method == Method::get && call.path == RemotePaths::header && ++headerReads == 2) a.sync();
        });
    };
    SyncComputer c = SyncComputer::joining(2, dir / "c.vault", joinerOpener, "newer");
    EXPECT_EQ(c.passwords().size(), 2u);
    EXPECT_EQ(c.vault->headerData(), a.vault->headerData());
}

// Two different vaults pushed into one empty remote at once: the one that commits keeps its own header there, so
// others can join it.
TEST(SyncRaceSetUp, TwoVaultsPushedAtOnceLeaveTheCommittedHeader) {
    TempDir dir;
    auto shared = std::make_shared<MemoryStore::Remote>();
    RemoteOpener open = [shared](int) { return std::make_shared<MemoryStore>(MemoryStore::Options{}, shared); };
    SyncComputer a = SyncComputer::withNewVault(0, dir / "a.vault", open);
    SyncComputer c = SyncComputer::withNewVault(2, dir / "c.vault", open);
    a.add("alpha", "alpha-1");
    c.add("other", "other-1");
    // c's push writes its header after a's and then stops; a commits.
    a.sync(before(Method::put, RemotePaths::manifest, [&] {
        try {
            c.sync(before(Method::list, RemotePaths::itemsPrefix, [] { throw SyncError::network("unplugged"); }));
        } catch (const SyncError&) {
        }
    }));
    SyncComputer b = SyncComputer::joining(1, dir / "b.vault", open);
    EXPECT_EQ(b.passwords(), (std::map<std::string, std::string>{{"alpha", "alpha-1"}}));
    expectError(VaultError::corruptManifest(), [&] { c.sync(); });
}

// MARK: - Files that are not what their names say

// An item file copied under another item's name is not that item: it is not pushed, and the remote copy replaces it.
TEST_P(SyncRaceTest, ItemFileUnderAnotherItemsNameIsNeitherPushedNorKept) {
    a.setPassword(alpha, "alpha-2");  // a version above beta's, so that beta's file looks newer than alpha's
    a.setPassword(alpha, "alpha-3");
    a.sync();
    b.sync();
    Bytes alphaFile = *b.vault->itemData(alpha);
    std::filesystem::copy_file(b.folder / "items" / (alpha.uuidString() + ".vitem"),
                               b.folder / "items" / (beta.uuidString() + ".vitem"),
                               std::filesystem::copy_options::overwrite_existing);
    b.sync();
    EXPECT_EQ(store()->object(RemotePaths::item(beta))->data, *a.vault->itemData(beta)) << "not pushed";
    EXPECT_EQ(b.passwords()["beta"], "beta-1") << "replaced by the remote copy";
    EXPECT_NO_THROW(a.sync());
    expectInStep();
}

TEST_P(SyncRaceTest, ItemFileUnderAnotherItemsNameIsNotReadAsThatItem) {
    std::filesystem::copy_file(a.folder / "items" / (alpha.uuidString() + ".vitem"),
                               a.folder / "items" / (beta.uuidString() + ".vitem"),
                               std::filesystem::copy_options::overwrite_existing);
    expectError(VaultError::corruptItem(beta), [&] { a.vault->details(beta); });
    a.remove(beta);
    Bytes tombstone = *a.vault->itemData(beta);
    EXPECT_EQ(ItemFileHeader::decode(tombstone).id(), beta) << "the tombstone carries its own name";
    EXPECT_TRUE(ItemFileHeader::decode(tombstone).deleted());
    EXPECT_EQ(a.passwords(), (std::map<std::string, std::string>{{"alpha", "alpha-1"}}));
}

// MARK: - Listing

TEST_P(SyncRaceTest, ItemsTheSelectionKeepsAwayAreNotListedAsUnreadable) {
    b.add("private notes", "hidden");
    b.sync();
    SyncEngine(a.vault, store(), std::make_shared<PublicOnly>()).sync();
    VaultStore::LoadResult listed = a.vault->loadOverviews();
    EXPECT_EQ(listed.items.size(), 2u);
    EXPECT_TRUE(listed.corrupt.empty());
}

// MARK: - Reads during another computer's write

// Serves the first read of `path` cut short, as a server may while another client replaces the object.
std::shared_ptr<RemoteStore> cutShortOnce(std::shared_ptr<RemoteStore> inner, std::string path) {
    auto served = std::make_shared<bool>(false);
    struct CutShort : InterceptingStore<RemoteStore> {
        using InterceptingStore::InterceptingStore;
        std::optional<RemoteObject> get(const std::string& path) override {
            auto object = inner_->get(path);
            if (object && path == path_ && !*served_) {
                *served_ = true;
                object->data.resize(object->data.size() / 2);
            }
            return object;
        }
        std::string path_;
        std::shared_ptr<bool> served_;
    };
    auto store = std::make_shared<CutShort>(std::move(inner), [](const InterceptedCall&) {});
    store->path_ = std::move(path);
    store->served_ = served;
    return store;
}

TEST_P(SyncRaceTest, ReadCutShortByAnotherComputersWriteIsReadAgain) {
    b.setPassword(alpha, "alpha-2");
    b.sync();
    for (const std::string& path : {RemotePaths::manifest, RemotePaths::item(alpha)}) {
        SyncEngine engine(a.vault, cutShortOnce(store(), path), std::make_shared<SyncEverything>());
        EXPECT_NO_THROW(engine.sync()) << path;
    }
    EXPECT_EQ(a.passwords()["alpha"], "alpha-2");
    expectInStep();
}

// Killed between uploading an edit and recording it: once another computer has taken the upload, the killed one's
// next edit of the same item is no conflict with its own upload.
TEST_P(SyncRaceTest, OwnUploadAKillLeftUnrecordedIsNoConflict) {
    b.setPassword(alpha, "alpha-2");
    b.syncKilledAt(Method::put, RemotePaths::manifest);
    a.sync();
    EXPECT_EQ(a.passwords()["alpha"], "alpha-2");
    b.setPassword(alpha, "alpha-3");
    SyncReport report = b.sync();
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_FALSE(contains(b.tags(alpha), "conflict"));
    a.sync();
    EXPECT_EQ(a.passwords()["alpha"], "alpha-3");
    expectInStep();
}

// Killed right after its upload of an edit landed: another computer takes the upload and edits it. The killed one's
// next sync takes that edit as a pull, though the remote copy is newer than its own: nothing was concurrent.
TEST_P(SyncRaceTest, EditMadeOnAnOwnUploadAKillLeftUnrecordedIsNoConflict) {
    a.setPassword(alpha, "alpha-2");
    a.syncKilledAt(Method::put, RemotePaths::manifest);
    b.sync();
    EXPECT_EQ(b.passwords()["alpha"], "alpha-2");
    later();
    b.setPassword(alpha, "alpha-3");
    b.sync();
    SyncReport report = a.sync();
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(report.pulled, 1);
    b.sync();
    for (SyncComputer* computer : {&a, &b}) {
        EXPECT_EQ(computer->passwords()["alpha"], "alpha-3") << computer->index;
        EXPECT_FALSE(contains(computer->tags(alpha), "conflict")) << computer->index;
    }
    expectInStep();
}

// Killed before its upload landed: the note of the upload does not make the other computer's later, independent
// edits a continuation of it. They merge, and the killed computer's value stays.
TEST_P(SyncRaceTest, UploadAKillStoppedBeforeItLandedStillMerges) {
    a.setPassword(alpha, "alpha-a");
    a.syncKilledAt(Method::put, RemotePaths::item(alpha));
    later();
    b.setPassword(alpha, "alpha-b1");
    b.setPassword(alpha, "alpha-b2");
    b.sync();
    EXPECT_EQ(a.sync().conflicts, 1);
    b.sync();
    for (SyncComputer* computer : {&a, &b}) {
        EXPECT_EQ(computer->passwords()["alpha"], "alpha-b2") << computer->index;
        EXPECT_TRUE(contains(computer->passwordValues(alpha), "alpha-a")) << computer->index;
    }
    expectInStep();
}

// Killed after its pulls reached the local manifest but before its sync state: the pulled copies, of a new item and
// of an edited one, are no changes of its own, so the next edits made elsewhere come down as pulls, not merges.
TEST_P(SyncRaceTest, PullAKillLeftUnrecordedIsNoConflict) {
    UUID gamma = a.add("gamma", "gamma-1");
    a.setPassword(alpha, "alpha-2");
    a.sync();
    b.syncKilledBeforeWriting(VaultStore::syncStateFileName);
    EXPECT_EQ(b.passwords()["gamma"], "gamma-1");
    a.setPassword(gamma, "gamma-2");
    a.setPassword(alpha, "alpha-3");
    a.sync();
    SyncReport report = b.sync();
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(report.pulled, 2);
    for (const UUID& id : {alpha, gamma}) EXPECT_FALSE(contains(b.tags(id), "conflict"));
    EXPECT_EQ(b.passwords()["gamma"], "gamma-2");
    EXPECT_EQ(b.passwords()["alpha"], "alpha-3");
    a.sync();
    expectInStep();
}

// Killed after its pulls, of a new item and of an edited one, reached the local folder but before its sync state:
// the computer restarts and edits both before it syncs again. The edits build on the pulled copies, so they go up as
// plain uploads, not merges.
TEST_P(SyncRaceTest, EditOfAPullAKillLeftUnrecordedIsNoConflict) {
    UUID gamma = a.add("gamma", "gamma-1");
    a.setPassword(alpha, "alpha-2");
    a.sync();
    b.syncKilledBeforeWriting(VaultStore::syncStateFileName);
    later();
    b.setPassword(gamma, "gamma-2");
    b.setPassword(alpha, "alpha-3");
    SyncReport report = b.sync();
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(report.pushed, 2);
    a.sync();
    for (SyncComputer* computer : {&a, &b}) {
        EXPECT_EQ(computer->passwords()["gamma"], "gamma-2") << computer->index;
        EXPECT_EQ(computer->passwords()["alpha"], "alpha-3") << computer->index;
        for (const UUID& id : {alpha, gamma}) EXPECT_FALSE(contains(computer->tags(id), "conflict")) << computer->index;
    }
    expectInStep();
}

// A merge whose upload is lost (a busy server, or a kill between the merge and its upload) is sent again by the
// next sync as it was made, not merged once more against the same remote copy.
TEST_P(SyncRaceTest, MergeWhoseUploadWasLostIsSentAgainNotMergedAgain) {
    for (bool killed : {false, true}) {
        a.setPassword(alpha, "from-a" + std::to_string(killed));
        later();
        b.setPassword(alpha, "from-b" + std::to_string(killed));
        a.sync();
        const uint64_t remoteVersion = remoteManifest().versions.at(alpha.uuidString());
        if (killed)
            b.syncKilledAt(Method::put, RemotePaths::item(alpha));
        else
            EXPECT_THROW(b.sync(before(Method::put, RemotePaths::item(alpha),
                                       [&] { throw SyncError::busy(RemotePaths::item(alpha)); })),
                         SyncError);
        const Bytes merged = b.itemFiles().at(alpha.uuidString());
        EXPECT_EQ(ItemFileHeader::decode(merged).version(), remoteVersion + 1) << killed;
        SyncReport report = b.sync();
        EXPECT_EQ(report.conflicts, 0) << killed;
        EXPECT_EQ(report.pushed, 1) << killed;
        EXPECT_EQ(store()->object(RemotePaths::item(alpha))->data, merged) << killed;
        a.sync();
        for (SyncComputer* computer : {&a, &b}) {
            EXPECT_EQ(computer->passwords()["alpha"], "from-b" + std::to_string(killed)) << computer->index;
            EXPECT_TRUE(contains(computer->passwordValues(alpha), "from-a" + std::to_string(killed)));
        }
        expectInStep();
    }
}

// A round whose batch is refused when it is published (a Git push that another computer's push beat) runs again
// and publishes the merge it made, rather than merging the item a second time.
TEST_P(SyncRaceTest, RetryAfterARefusedPublishSendsTheMergeItMade) {
    a.setPassword(alpha, "from-a");
    later();
    b.setPassword(alpha, "from-b");
    a.sync();
    const uint64_t remoteVersion = remoteManifest().versions.at(alpha.uuidString());
    auto batching = std::make_shared<BatchingMemoryStore>(MemoryStore::Options{.etags = GetParam()}, shared);
    batching->failNextPublish(SyncError::conflict("git push"));
    SyncReport report = SyncEngine(b.vault, batching, std::make_shared<SyncEverything>()).sync();
    EXPECT_EQ(report.conflicts, 1);
    EXPECT_EQ(remoteManifest().versions.at(alpha.uuidString()), remoteVersion + 1);
    a.sync();
    EXPECT_EQ(a.passwords()["alpha"], "from-b");
    EXPECT_TRUE(contains(a.passwordValues(alpha), "from-a"));
    expectInStep();
}

}  // namespace
}  // namespace drovane::test
