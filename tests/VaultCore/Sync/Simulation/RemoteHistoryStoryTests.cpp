// Remotes whose copies of an item do not form one line: a remote put back from a backup or reset to an older commit,
// a synced folder whose replicas a file-syncing service keeps in step, a vault moved to another remote, one item file
// put back. Each story ends with every save current (or in the history where a true conflict put it) on every
// computer, nothing tagged that two computers did not both change, and no computer stuck. On a folder and on a bare
// Git repository; the stories that need no backup of the whole remote also on Apache WebDAV and Ceph's gateway.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "Model/ItemDetails.h"
#include "Model/ItemFile.h"
#include "Model/ItemFileHeader.h"
#include "Model/ManifestFile.h"
#include "RealStoreRemotes.h"
#include "Store/AtomicFile.h"
#include "Support/ErrorChecks.h"
#include "Support/ItemFileVectors.h"
#include "Support/SyncComputer.h"
#include "Support/SyncReportPrinting.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/FolderStore.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "VaultCore/Stores/Git/GitSandbox.h"
#include "VaultError.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

// A remote, and a way to put it back later to what it holds now: the folder copied back, the branch reset (none on
// the servers).
struct Remote {
    RemoteOpener open;
    std::function<std::function<void()>()> backUp;
};

struct RemoteKind {
    std::string label;
    std::function<Remote()> make;
    std::function<void()> startServer;  // none for a folder or Git
};

void PrintTo(const RemoteKind& kind, std::ostream* out) { *out << kind.label; }

// Replaces everything in `folder` by what `from` holds.
void copyOver(const fs::path& from, const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    fs::copy(from, folder, fs::copy_options::recursive);
}

Remote folderKeepingBackups() {
    auto root = std::make_shared<TempDir>();
    return Remote{[root](int) { return std::make_shared<FolderStore>(root->path()); },
                  [root] {
                      auto backup = std::make_shared<TempDir>();
                      fs::copy(root->path(), backup->path(), fs::copy_options::recursive);
                      return [root, backup] { copyOver(backup->path(), root->path()); };
                  }};
}

Remote gitKeepingBackups() {
    auto sandbox = std::make_shared<GitSandbox>();
    const fs::path bare = sandbox->makeBareRepository();
    const std::string url = GitSandbox::fileURL(bare);
    return Remote{
        [sandbox, url](int computer) -> std::shared_ptr<RemoteStore> {
            return sandbox->store(url, "computer-" + std::to_string(computer));
        },
        [bare] {
            const std::string tip = GitSandbox::git({"--git-dir=" + bare.string(), "rev-parse", "main"}).output;
            return [bare, tip] {
                GitSandbox::git({"--git-dir=" + bare.string(), "update-ref", "refs/heads/main",
                                 tip.substr(0, tip.find_first_not_of("0123456789abcdef"))});
            };
        }};
}

Remote onWebDAV() { return Remote{webDAVRemote(), nullptr}; }
Remote onCeph() { return Remote{cephRemote(), nullptr}; }

class RemoteHistoryStories : public testing::TestWithParam<RemoteKind> {
  protected:
    void SetUp() override { ASSERT_TRUE(serverStarted(GetParam().startServer)); }

    // A fresh remote and computer a with one login (two addresses), pushed; `joining` more computers join it. Through
    // `open` instead of the remote, when given.
    void start(int joining, RemoteOpener open = {}) {
        folders.emplace();
        remote = GetParam().make();
        if (!open) open = remote.open;
        computers.clear();
        computers.reserve(8);  // a story keeps references to its computers while others join
        computers.push_back(SyncComputer::withNewVault(0, folders->path() / "0.vault", open));
        item = computers[0].add("mail", "p0");
        computers[0].edit(item, [](ItemOverview& o, ItemDetails&) {
            o.urls = {"https://one.example.com", "https://two.example.com"};
        });
        computers[0].sync();
        for (int i = 1; i <= joining; ++i)
            computers.push_back(SyncComputer::joining(i, folders->path() / (std::to_string(i) + ".vault"), open));
    }

    bool isFolder() const { return GetParam().label == "Folder"; }

    // Every computer syncs in turn until a whole pass moves nothing.
    void settle() {
        for (int pass = 0; pass < 4; ++pass) {
            bool moved = false;
            for (SyncComputer& computer : computers) {
                const SyncReport report = computer.sync();
                moved |= report.pulled + report.pushed + report.conflicts > 0;
                EXPECT_TRUE(report.unapplied.empty()) << "computer " << computer.index;
            }
            if (!moved) return;
        }
        ADD_FAILURE() << "the computers never settled";
    }

    // Every computer holds the same item files, and the item as `expect` checks it, untagged, its history in its cap.
    void expectEverywhere(const std::function<void(const VaultStore::ItemCopy&)>& expect, const std::string& story) {
        for (SyncComputer& computer : computers) {
            SCOPED_TRACE(story + ", computer " + std::to_string(computer.index));
            EXPECT_EQ(computer.itemFiles(), computers[0].itemFiles());
            const VaultStore::ItemCopy copy = computer.vault->readForEdit(item);
            expect(copy);
            EXPECT_EQ(std::count(copy.overview.tags.begin(), copy.overview.tags.end(), "conflict"), 0);
            EXPECT_LE(copy.details.history.size(), ItemDetails::historyCap);
        }
    }

    std::optional<TempDir> folders;
    Remote remote;
    std::vector<SyncComputer> computers;
    UUID item;
};

// The remote is put back to what it held before a changed the item's title and removed an address (a backup restored,
// the branch reset): a and b, which synced since, refuse it as rolled back. c, offline since the backup, changes the
// password and syncs on the put-back remote once, twice or 30 times (changing the notes between), lifting the
// generation past a's and b's floor. Then a and b sync again: the put-back copy is older than theirs, and c's copy was
// made on it, beside theirs; each merges against it field by field, so the remote is rolled forward and every save
// stays current.
TEST_P(RemoteHistoryStories, APutBackRemoteIsRolledForwardAndLosesNoSave) {
    for (int cSyncs : {1, 2, 30}) {
        const std::string story = "c synced " + std::to_string(cSyncs) + " times";
        start(2);
        SyncComputer &a = computers[0], &b = computers[1], &c = computers[2];
        const std::function<void()> putBack = remote.backUp();
        a.edit(item, [](ItemOverview& o, ItemDetails&) {
            o.title = "title from a";
            o.urls = {"https://one.example.com"};
        });
        a.sync();
        b.sync();
        putBack();
        for (SyncComputer* refusing : {&a, &b}) {
            try {
                refusing->sync();
                ADD_FAILURE() << story << ": computer " << refusing->index << " took the rolled-back remote";
            } catch (const VaultError& error) {
                EXPECT_EQ(error.kind(), VaultError::Kind::rollbackDetected) << story;
            }
        }
        c.setPassword(item, "password from c");
        for (int sync = 1; sync <= cSyncs; ++sync) {
            if (sync > 1)
                c.edit(item, [&](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "c " + std::to_string(sync); });
            c.sync();
        }
        settle();
        expectEverywhere(
            [&](const VaultStore::ItemCopy& copy) {
                EXPECT_EQ(copy.overview.title, "title from a");
                EXPECT_EQ(copy.overview.urls, std::vector<std::string>{"https://one.example.com"});
                EXPECT_EQ(copy.details.fields.at("password"), "password from c");
                if (cSyncs > 1) {
                    EXPECT_EQ(copy.details.fields.at("notes"), "c " + std::to_string(cSyncs));
                }
            },
            story);
    }
}

// a and b each sync through their own replica of a folder that a file-syncing service keeps in step: each one's
// compare-and-swap and lock hold only on its replica. a changes the title and syncs; b, before the service brings it
// a's change, changes the notes and syncs 1, 2 or 12 times; the service then keeps b's later replica over a's. a's next
// sync finds b's copy where its own was, made beside it: the two merge against the copy both were made on, and both
// changes reach both computers, untagged.
TEST_P(RemoteHistoryStories, ReplicasKeptByAFileSyncingServiceLoseNoSave) {
    if (GetParam().label != "Folder") GTEST_SKIP() << "a file-syncing service keeps folders";
    for (int bUploads : {1, 2, 12}) {
        const std::string story = "b uploaded " + std::to_string(bUploads) + " times";
        TempDir replicas;
        const fs::path ofA = replicas / "a", ofB = replicas / "b";
        fs::create_directories(ofA);
        fs::create_directories(ofB);
        auto openReplica = [](const fs::path& replica) -> RemoteOpener {
            return [replica](int) { return std::make_shared<FolderStore>(replica); };
        };
        start(0, openReplica(ofA));
        copyOver(ofA, ofB);
        computers.push_back(SyncComputer::joining(1, folders->path() / "1.vault", openReplica(ofB)));
        SyncComputer &a = computers[0], &b = computers[1];

        a.edit(item, [](ItemOverview& o, ItemDetails&) { o.title = "title from a"; });
        a.sync();
        for (int upload = 1; upload <= bUploads; ++upload) {
            b.edit(item, [&](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "b " + std::to_string(upload); });
            b.sync();
        }
        copyOver(ofB, ofA);  // the service keeps b's later replica
        a.sync();
        copyOver(ofA, ofB);
        b.sync();
        copyOver(ofB, ofA);
        EXPECT_EQ(a.sync().pulled + b.sync().pulled, 0) << story;
        expectEverywhere(
            [&](const VaultStore::ItemCopy& copy) {
                EXPECT_EQ(copy.overview.title, "title from a");
                EXPECT_EQ(copy.details.fields.at("notes"), "b " + std::to_string(bUploads));
            },
            story);
    }
}

// The vault moves to another remote (a new sync method) after c's last sync on the old one was cut short right after
// it took b's new title. c then changes the title again; a, on the new remote first, changes the notes. What c's cut
// sync noted of the old remote is no common copy on the new one: every change reaches every computer, c's title last.
TEST_P(RemoteHistoryStories, AMoveToAnotherRemoteAfterACutShortSyncLosesNoSave) {
    start(2);
    SyncComputer &a = computers[0], &b = computers[1], &c = computers[2];
    b.edit(item, [](ItemOverview& o, ItemDetails&) { o.title = "title from b"; });
    b.sync();
    c.syncKilledBeforeWriting("sync.json");
    c.edit(item, [](ItemOverview& o, ItemDetails&) { o.title = "title from c"; });

    const Remote next = GetParam().make();
    for (SyncComputer* computer : {&a, &b, &c}) {
        computer->openRemote = next.open;
        computer->vault->forgetRemote();
    }
    a.edit(item, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from a"; });
    a.sync();
    b.sync();
    c.sync();
    settle();
    expectEverywhere(
        [&](const VaultStore::ItemCopy& copy) {
            EXPECT_EQ(copy.overview.title, "title from c");
            EXPECT_EQ(copy.details.fields.at("notes"), "notes from a");
        },
        "moved");
}

// One item file on the remote is put back to an older copy, the manifest left as it was: the copy is older than the
// remote vault says. It stops nothing: an item added afterwards reaches the other computer, and the first computer to
// sync publishes its newer copy, made on the put-back one, over it.
TEST_P(RemoteHistoryStories, OneItemFilePutBackStopsNothingAndIsReplaced) {
    start(1);
    SyncComputer &a = computers[0], &b = computers[1];
    const std::string path = RemotePaths::item(item);
    const Bytes older = remote.open(9)->get(path)->data;
    for (int save = 1; save <= 3; ++save) {
        a.setPassword(item, "p" + std::to_string(save));
        a.sync();
        b.sync();
    }
    auto view = remote.open(9);
    view->put(path, older, view->get(path)->etag);
    const UUID added = a.add("added after", "new");
    const SyncReport report = a.sync();
    EXPECT_TRUE(report.unapplied.empty());
    EXPECT_EQ(remote.open(9)->get(path)->data, *a.vault->itemData(item)) << "a's newer copy replaces the put-back one";
    EXPECT_EQ(b.sync().pulled, 1);
    expectEverywhere([&](const VaultStore::ItemCopy& copy) { EXPECT_EQ(copy.details.fields.at("password"), "p3"); },
                     "one file put back");
    EXPECT_EQ(b.vault->details(added).fields.at("password"), "new");
}

// A remote item file that does not open (damaged, or another vault's) is passed over and named, and the rest of the
// vault syncs; a computer holding the item replaces it.
TEST_P(RemoteHistoryStories, ADamagedItemFileIsPassedOverNamedAndReplaced) {
    start(1);
    SyncComputer &a = computers[0], &b = computers[1];
    const UUID fromB = b.add("from b", "b-secret");
    b.sync();
    auto view = remote.open(9);
    const std::string path = RemotePaths::item(fromB);
    Bytes damaged = view->get(path)->data;
    damaged[damaged.size() / 2] ^= 0x20;
    view->put(path, damaged, view->get(path)->etag);
    a.add("from a", "a-secret");
    const SyncReport report = a.sync();
    ASSERT_EQ(report.unapplied.size(), 1u);
    EXPECT_EQ(report.unapplied[0].id, fromB);
    EXPECT_EQ(report.unapplied[0].reason, UnappliedItem::Reason::damaged);
    EXPECT_EQ(report.pushed, 1) << "a's own new item went up";
    EXPECT_EQ(b.sync().pulled, 1);
    EXPECT_EQ(remote.open(9)->get(path)->data, *b.vault->itemData(fromB)) << "b put its copy back";
    settle();
    EXPECT_EQ(a.passwords().at("from b"), "b-secret");
    EXPECT_EQ(a.itemFiles(), b.itemFiles());
}

// How a computer's copies come to carry no version vector: written by a program that knows none, or with a flipped byte
// in the vector's box, which leaves the item readable.
struct VectorLoss {
    std::string label;
    Bytes (*apply)(ByteView file);
};
const VectorLoss vectorLosses[] = {{"written without a vector", withoutVersionVector},
                                   {"its vector damaged", withVersionVectorDamaged}};

// Saves `change` on `computer` and leaves the item's file as `loss` makes it.
void editLosingVector(SyncComputer& computer, const UUID& item, const VectorLoss& loss,
                      const std::function<void(ItemOverview&, ItemDetails&)>& change) {
    computer.edit(item, change);
    const Bytes saved = *computer.vault->itemData(item);
    computer.vault->writeRawItem(loss.apply(saved), saved);
}

// The remote is put back from a backup after a changed the item twice (its title, then an address) and synced. c, whose
// copies carry no version vector, changes the password and syncs on the put-back remote, once or twice (changing the
// notes between), and adds other items until the generation passes a's floor. a's copy has the higher version, yet
// nothing proves that it was made on c's: the two merge against the copy both name, the one the remote was put back
// to, and every save stays current on every computer, untagged.
TEST_P(RemoteHistoryStories, ACopyWithoutAVectorIsMergedNeverReplacedByVersion) {
    for (const VectorLoss& loss : vectorLosses) {
        for (int cSyncs : {1, 2}) {
            // Git, slower by far, tells the two losses apart in one story each.
            if (!isFolder() && cSyncs == (&loss == &vectorLosses[0] ? 2 : 1)) continue;
            const std::string story = "c's copies " + loss.label + ", c synced " + std::to_string(cSyncs) + " times";
            start(2);
            SyncComputer &a = computers[0], &b = computers[1], &c = computers[2];
            const std::function<void()> putBack = remote.backUp();
            a.edit(item, [](ItemOverview& o, ItemDetails&) { o.title = "title from a"; });
            a.edit(item, [](ItemOverview& o, ItemDetails&) { o.urls = {"https://one.example.com"}; });
            a.sync();
            b.sync();
            putBack();
            editLosingVector(c, item, loss, [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "from c"; });
            uint64_t generation = c.sync().generation;
            if (cSyncs == 2) {
                editLosingVector(c, item, loss, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "c's notes"; });
                generation = c.sync().generation;
            }
            // c's other work lifts the generation past a's and b's floor, so that they take up the remote again.
            for (int added = 1; generation < a.vault->loadSyncState().lastGeneration; ++added) {
                c.add("c's item " + std::to_string(added), "x");
                generation = c.sync().generation;
            }
            settle();
            expectEverywhere(
                [&](const VaultStore::ItemCopy& copy) {
                    EXPECT_EQ(copy.overview.title, "title from a");
                    EXPECT_EQ(copy.overview.urls, std::vector<std::string>{"https://one.example.com"});
                    EXPECT_EQ(copy.details.fields.at("password"), "from c");
                    if (cSyncs == 2) {
                        EXPECT_EQ(copy.details.fields.at("notes"), "c's notes");
                    }
                },
                story);
        }
    }
}

// How the remote copy of an item is wrong when a computer joins.
struct RemoteDamage {
    std::string label;
    bool anotherItemsFile;   // the file of another item of the vault stands at the item's path
    bool earlierJoinTookIt;  // the joining computer holds the remote's bytes, as a join made before this program did
};

// A computer joins while one item's remote file does not open as that item (damaged, or another item's file). The join
// takes the rest and passes the item over; every sync names it while the rest of the vault syncs, until a computer
// holding a good copy puts that back, which the joined computer then takes. Meanwhile its vault tells the item it never
// held, and why, from one whose file went missing there.
TEST_P(RemoteHistoryStories, AComputerJoiningBesideAnUnreadableItemFileTakesTheRestAndTheGoodCopyLater) {
    const RemoteDamage damages[] = {{"damaged", false, false},
                                    {"another item's file", true, false},
                                    {"damaged, taken by an earlier join", false, true}};
    for (const RemoteDamage& damage : damages) {
        if (damage.earlierJoinTookIt && !isFolder()) continue;  // what the joined computer holds is the same on Git
        SCOPED_TRACE(damage.label);
        start(1);
        const UUID other = computers[0].add("other", "other secret");
        computers[0].sync();
        computers[1].sync();
        auto view = remote.open(9);
        const std::string path = RemotePaths::item(item);
        Bytes wrong = view->get(path)->data;
        if (damage.anotherItemsFile)
            wrong = view->get(RemotePaths::item(other))->data;
        else
            wrong[wrong.size() / 2] ^= 0x20;
        view->put(path, wrong, view->get(path)->etag);

        computers.push_back(SyncComputer::joining(2, folders->path() / "2.vault", remote.open));
        SyncComputer &a = computers[0], &c = computers[2];
        const fs::path itemFile = c.folder / "items" / (item.uuidString() + ".vitem");
        EXPECT_FALSE(fs::exists(itemFile)) << "the join took a file that does not open as its item";
        EXPECT_EQ(c.passwords().at("other"), "other secret");
        if (damage.earlierJoinTookIt) AtomicFile::write(wrong, itemFile);
        // What the vault says of the item: passed over for its damaged remote copy, never held here; the file that
        // an earlier join took is what it is.
        const ItemFileProblem neverHeld{.kind = ItemFileProblem::Kind::passedOver,
                                        .remoteCopy = ItemFileProblem::RemoteCopy::damaged};
        const ItemFileProblem expected =
            damage.earlierJoinTookIt ? ItemFileProblem{ItemFileProblem::Kind::damaged} : neverHeld;
        const auto problemHere = [&c, this] { return c.vault->loadOverviews().fileProblems.at(item); };
        EXPECT_EQ(problemHere(), expected) << "after the join";

        for (int sync = 1; sync <= 2; ++sync) {
            const SyncReport report = c.sync();
            ASSERT_EQ(report.unapplied.size(), 1u) << "sync " << sync;
            EXPECT_EQ(report.unapplied[0].id, item);
            EXPECT_EQ(report.unapplied[0].reason, UnappliedItem::Reason::damaged);
            EXPECT_EQ(problemHere(), expected) << "after sync " << sync;
        }
        const UUID fromC = c.add("from c", "c secret");
        const SyncReport sent = c.sync();
        EXPECT_EQ(sent.pushed, 1) << "the rest of the vault syncs";
        EXPECT_EQ(sent.unapplied.size(), 1u);

        a.setPassword(other, "other, changed");
        const SyncReport putBack = a.sync();
        EXPECT_TRUE(putBack.unapplied.empty());
        EXPECT_TRUE(putBack.publishedOlder.empty()) << "a's copy is the one the remote vault lists";
        EXPECT_EQ(remote.open(9)->get(path)->data, *a.vault->itemData(item)) << "a put its copy back";
        const SyncReport taken = c.sync();
        EXPECT_TRUE(taken.unapplied.empty());
        EXPECT_EQ(taken.pulled, 2) << "the changed item and the good copy";
        EXPECT_TRUE(c.vault->loadOverviews().fileProblems.empty()) << "the item reads";
        EXPECT_TRUE(c.vault->loadSyncState().passedOver.empty()) << "nothing is passed over any more";
        settle();
        EXPECT_EQ(c.passwords().at("other"), "other, changed");
        EXPECT_EQ(a.vault->details(fromC).fields.at("password"), "c secret");
        expectEverywhere([](const VaultStore::ItemCopy& copy) { EXPECT_EQ(copy.details.fields.at("password"), "p0"); },
                         damage.label);
    }
}

// The remote file of an item is damaged, and the only computer left to sync holds a copy older than the one the remote
// vault lists. It puts its own copy in place and says so, naming the damage, also when its sync was cut short after
// sending it and the next one finishes the job (which no longer knows what the copy replaced); a computer joining
// meanwhile takes it. The computer holding the newer copy, made on the older one, puts that back at its next sync, and
// nothing is lost.
TEST_P(RemoteHistoryStories, AnOlderCopyPutInPlaceOfADamagedFileIsToldAndRolledForward) {
    for (bool cutShort : {false, true}) {
        if (cutShort && !isFolder()) continue;  // the engine finishes the job alike on Git
        SCOPED_TRACE(cutShort ? "cut short" : "at once");
        start(1);
        computers[1].setPassword(item, "newer, from b");
        computers[1].sync();
        auto view = remote.open(9);
        const std::string path = RemotePaths::item(item);
        Bytes damaged = view->get(path)->data;
        damaged[damaged.size() / 2] ^= 0x20;
        view->put(path, damaged, view->get(path)->etag);

        SyncComputer& a = computers[0];
        if (cutShort) a.syncKilledAfter(InterceptedCall::Method::put, path);
        const SyncReport report = a.sync();
        EXPECT_TRUE(report.unapplied.empty());
        EXPECT_EQ(report.publishedOlder,
                  (std::vector<PublishedOlderCopy>{
                      {item, "mail",
                       cutShort ? PublishedOlderCopy::Replaced::unknown : PublishedOlderCopy::Replaced::damaged}}));
        EXPECT_EQ(remote.open(9)->get(path)->data, *a.vault->itemData(item));

        computers.push_back(SyncComputer::joining(2, folders->path() / "2.vault", remote.open));
        EXPECT_EQ(computers[2].passwords().at("mail"), "p0") << "the copy a put there";
        EXPECT_EQ(computers[1].sync().pushed, 1) << "b's newer copy goes back";
        settle();
        expectEverywhere(
            [](const VaultStore::ItemCopy& copy) { EXPECT_EQ(copy.details.fields.at("password"), "newer, from b"); },
            "rolled forward");
    }
}

// The only computer left to sync holds a copy older than the one the remote vault lists, and the remote's file of the
// item is damaged, gone, or an older copy still put back from a backup: the computer puts its copy in place and names
// what it replaced; the newer copy comes back from the computer that holds it.
TEST_P(RemoteHistoryStories, AnOlderCopySentNamesWhatItReplaced) {
    const struct {
        const char* label;
        PublishedOlderCopy::Replaced replaced;
    } cases[] = {{"damaged", PublishedOlderCopy::Replaced::damaged},
                 {"missing", PublishedOlderCopy::Replaced::missing},
                 {"an older copy put back", PublishedOlderCopy::Replaced::olderCopy}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start(1);
        SyncComputer &a = computers[0], &b = computers[1];
        const std::string path = RemotePaths::item(item);
        const Bytes backup = remote.open(9)->get(path)->data;
        a.setPassword(item, "from a");
        a.sync();
        b.sync();
        b.setPassword(item, "newer, from b");
        b.sync();
        auto view = remote.open(9);
        const std::string etag = view->get(path)->etag;
        if (c.replaced == PublishedOlderCopy::Replaced::damaged) {
            Bytes damaged = view->get(path)->data;
            damaged[damaged.size() / 2] ^= 0x20;
            view->put(path, damaged, etag);
        } else if (c.replaced == PublishedOlderCopy::Replaced::missing) {
            view->remove(path, etag);
        } else {
            view->put(path, backup, etag);
        }

        const SyncReport report = a.sync();
        EXPECT_TRUE(report.unapplied.empty());
        EXPECT_EQ(report.publishedOlder, (std::vector<PublishedOlderCopy>{{item, "mail", c.replaced}}));
        EXPECT_EQ(remote.open(9)->get(path)->data, *a.vault->itemData(item));
        settle();
        expectEverywhere(
            [](const VaultStore::ItemCopy& copy) { EXPECT_EQ(copy.details.fields.at("password"), "newer, from b"); },
            c.label);
    }
}

// The copies kept files in a folder, each item's in a folder of its own.
long keptCopies(const fs::path& vault) {
    long count = 0;
    std::error_code none;
    for (fs::recursive_directory_iterator it(vault / "sync.base", none), end; it != end; it.increment(none))
        count += it->is_regular_file(none) ? 1 : 0;
    return count;
}

long noteLines(const fs::path& vault) {
    long lines = 0;
    for (const char* name : {"sync.sent", "sync.pulled", "sync.merged"}) {
        std::ifstream in(vault / name);
        lines += std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    }
    return lines;
}

// b changes the password and syncs, a changes the notes and syncs, and a's sync is killed right after it sent its
// merge, a hundred times over (a crash, a power cut, a quit mid-sync). The copies a keeps for merges and the notes of
// its syncs stay within what the item's file names, and once a sync goes through, both changes are current on both
// computers.
TEST_P(RemoteHistoryStories, KilledSyncsKeepABoundedNumberOfCopies) {
    start(1);
    SyncComputer &a = computers[0], &b = computers[1];
    const int kills = 100;
    long mostCopies = 0, mostNotes = 0;
    for (int kill = 1; kill <= kills; ++kill) {
        b.setPassword(item, "b " + std::to_string(kill));
        b.sync();
        a.edit(item, [&](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "a " + std::to_string(kill); });
        a.syncKilledAfter(InterceptedCall::Method::put, RemotePaths::item(item));
        mostCopies = std::max(mostCopies, keptCopies(a.folder));
        mostNotes = std::max(mostNotes, noteLines(a.folder));
    }
    EXPECT_LE(mostCopies, static_cast<long>(ItemFile::madeFromCap + 2));
    EXPECT_LE(mostNotes, static_cast<long>(3 * (ItemFile::madeFromCap + 2)));
    settle();
    expectEverywhere(
        [&](const VaultStore::ItemCopy& copy) {
            EXPECT_EQ(copy.details.fields.at("password"), "b " + std::to_string(kills));
            EXPECT_EQ(copy.details.fields.at("notes"), "a " + std::to_string(kills));
        },
        "killed syncs");
    EXPECT_LE(keptCopies(a.folder), static_cast<long>(ItemFile::madeFromCap + 1));
}

// The current value of the item's `field`, "(none)" when it has none: a story that failed goes on to its next case.
std::string fieldOf(const VaultStore::ItemCopy& copy, const std::string& field) {
    auto found = copy.details.fields.find(field);
    return found == copy.details.fields.end() ? "(none)" : found->second;
}

// The stories below need no backup of the whole remote, and run on every store.
class StoriesOnEveryStore : public RemoteHistoryStories {};

// How the remote copy of the item comes to differ from the one b holds, after a changed the notes and synced and b
// only pulled that copy.
struct PulledCopyMeets {
    enum class Change { filePutBack, fileDamaged, remoteVectorRotted, ownVectorRotted };
    std::string label;
    Change change;
    bool cChangesPassword;  // c, which held the first copy, changes the password and syncs on the changed remote
    bool joinerFirst;       // the first to meet it joined after a's sync, and holds no copy but what it joined with
};

// A computer that only pulled an item merges a later copy against the copy it held before the pull, as the computer
// that saved it does: whichever syncs first, every change stays current and nothing is tagged. The item file alone is
// put back to its first copy, or damaged, and c, which held that copy, changes the password and syncs; or a byte of
// the vector's box rots in the remote copy, or in a's own file, which a's sync sends up unread (the two copies then
// hold the same values). A computer that joined after the save holds no common copy at all: its copies of the same
// values still meet untagged.
TEST_P(StoriesOnEveryStore, AComputerThatOnlyPulledAnItemMergesAgainstTheCopyItHeld) {
    using Change = PulledCopyMeets::Change;
    const PulledCopyMeets stories[] = {
        {"one file put back to its first copy", Change::filePutBack, true, false},
        {"a damaged file replaced by the first copy, changed", Change::fileDamaged, true, false},
        {"the remote copy's vector rotted", Change::remoteVectorRotted, false, false},
        {"a's own copy's vector rotted and sent unread", Change::ownVectorRotted, false, false},
        {"the remote copy's vector rotted, met by a computer that joined since", Change::remoteVectorRotted, false,
         true},
    };
    for (const PulledCopyMeets& story : stories) {
        SCOPED_TRACE(story.label);
        start(2);
        SyncComputer &a = computers[0], &b = computers[1], &c = computers[2];
        auto view = remote.open(9);
        const std::string path = RemotePaths::item(item);
        const Bytes first = view->get(path)->data;
        a.edit(item, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from a"; });
        a.sync();
        ASSERT_EQ(b.sync().pulled, 1);
        if (story.joinerFirst) computers.push_back(SyncComputer::joining(3, folders->path() / "3.vault", remote.open));
        const Bytes saved = view->get(path)->data;
        switch (story.change) {
            case Change::filePutBack:
                view->put(path, first, view->get(path)->etag);
                break;
            case Change::fileDamaged: {
                Bytes damaged = saved;
                damaged[damaged.size() / 2] ^= 0x20;
                view->put(path, damaged, view->get(path)->etag);
                break;
            }
            case Change::remoteVectorRotted:
                view->put(path, withVersionVectorDamaged(saved), view->get(path)->etag);
                break;
            case Change::ownVectorRotted:
                AtomicFile::write(withVersionVectorDamaged(saved), a.folder / "items" / (item.uuidString() + ".vitem"));
                EXPECT_EQ(a.sync().pushed, 1);
                break;
        }
        if (story.cChangesPassword) {
            c.setPassword(item, "password from c");
            EXPECT_EQ(c.sync().pushed, 1);
        }
        SyncComputer& onlyPulled = story.joinerFirst ? computers[3] : computers[1];
        EXPECT_EQ(onlyPulled.sync().conflicts, 0);
        settle();
        expectEverywhere(
            [&](const VaultStore::ItemCopy& copy) {
                EXPECT_EQ(fieldOf(copy, "notes"), "notes from a");
                EXPECT_EQ(fieldOf(copy, "password"), story.cChangesPassword ? "password from c" : "p0");
            },
            story.label);
    }
}

// A computer joins while the remote item file was put back on its own to a copy older than the remote vault lists. It
// takes that copy, which reads with its older values (nothing is listed as unreadable); its syncs name the item as
// older, and once the computer holding the newer copy publishes it, the joined computer takes it.
TEST_P(StoriesOnEveryStore, AComputerJoiningBesideAnItemFilePutBackReadsItAndTakesTheNewerCopyLater) {
    start(0);
    SyncComputer& a = computers[0];
    auto view = remote.open(9);
    const std::string path = RemotePaths::item(item);
    const Bytes first = view->get(path)->data;
    a.setPassword(item, "p1");
    a.sync();
    view->put(path, first, view->get(path)->etag);

    computers.push_back(SyncComputer::joining(1, folders->path() / "1.vault", remote.open));
    SyncComputer& b = computers[1];
    const VaultStore::LoadResult listed = b.vault->loadOverviews();
    EXPECT_TRUE(listed.corrupt.empty()) << "the item reads";
    EXPECT_EQ(b.passwords().at("mail"), "p0");
    const SyncReport passed = b.sync();
    ASSERT_EQ(passed.unapplied.size(), 1u);
    EXPECT_EQ(passed.unapplied[0].id, item);
    EXPECT_EQ(passed.unapplied[0].reason, UnappliedItem::Reason::older);
    EXPECT_TRUE(b.vault->loadOverviews().corrupt.empty());

    EXPECT_EQ(a.sync().pushed, 1) << "a puts its newer copy back";
    EXPECT_EQ(b.sync().pulled, 1);
    settle();
    expectEverywhere([](const VaultStore::ItemCopy& copy) { EXPECT_EQ(copy.details.fields.at("password"), "p1"); },
                     "joined beside a put-back file");
}

// Where a byte of the remote manifest flips.
struct ManifestDamage {
    std::string label;
    size_t (*at)(const Bytes& manifest);
};

size_t firstGenerationDigit(const Bytes& manifest) {
    const std::string text(manifest.begin(), manifest.end());
    const size_t key = text.find("\"generation\":");
    if (key == std::string::npos) throw std::runtime_error("no generation in the manifest");
    return key + std::string("\"generation\":").size();
}

// Flips a byte of the remote manifest as `damage` says.
void damageManifest(RemoteStore& view, const ManifestDamage& damage) {
    const RemoteObject manifest = *view.get(RemotePaths::manifest);
    Bytes damaged = manifest.data;
    // A digit stays a digit (the generation still reads, one lower or higher); any other byte changes case or breaks.
    const size_t at = damage.at(damaged);
    damaged[at] ^= (damaged[at] >= '0' && damaged[at] <= '9') ? 0x01 : 0x20;
    view.put(RemotePaths::manifest, damaged, manifest.etag);
}

const ManifestDamage manifestDamages[] = {
    {"its first byte, which leaves its text unreadable", [](const Bytes&) { return size_t(0); }},
    {"a byte in the middle of its text", [](const Bytes& manifest) { return manifest.size() / 2; }},
    {"a byte of its tag", [](const Bytes& manifest) { return manifest.size() - 1; }},
    {"a digit of its generation", firstGenerationDigit},
};

// One byte of the remote manifest flips. The first computer to sync puts a sound manifest back: every item file that
// opens, its own changes, the header it holds, at a generation above what any computer synced, so that b, which
// synced three times since a last did, takes it up; nothing is lost, and a computer can join again.
TEST_P(StoriesOnEveryStore, ADamagedManifestIsPutBackByTheFirstComputerToSync) {
    for (const ManifestDamage& damage : manifestDamages) {
        SCOPED_TRACE(damage.label);
        start(1);
        SyncComputer &a = computers[0], &b = computers[1];
        uint64_t bFloor = 0;
        for (const char* password : {"b's first", "b's second", "from b"}) {
            b.setPassword(item, password);
            bFloor = b.sync().generation;
        }
        const UUID added = a.add("added by a", "a's secret");
        auto view = remote.open(9);
        damageManifest(*view, damage);

        const SyncReport repaired = a.sync();
        EXPECT_TRUE(repaired.unapplied.empty());
        const Manifest put = a.vault->decodeRemoteManifest(view->get(RemotePaths::manifest)->data);
        EXPECT_GT(put.generation, bFloor);
        EXPECT_EQ(put.headerHash, ManifestFile::sha256(a.vault->headerData()));
        EXPECT_EQ(put.versions.size(), 2u) << "the item and the one a added";
        EXPECT_EQ(a.passwords().at("mail"), "from b");

        EXPECT_EQ(b.sync().pulled, 1) << "b takes the repaired remote up";
        computers.push_back(SyncComputer::joining(2, folders->path() / "2.vault", remote.open));
        settle();
        EXPECT_EQ(computers[2].vault->details(added).fields.at("password"), "a's secret");
        expectEverywhere(
            [](const VaultStore::ItemCopy& copy) { EXPECT_EQ(copy.details.fields.at("password"), "from b"); },
            damage.label);
    }
}

// b changes the master password and syncs; then the remote manifest is damaged. a, which holds the older header, cannot
// vouch for the newer one without the manifest that named it: it says so, writes nothing, and waits for b. b's next
// sync puts the manifest back, and a then takes the new header up.
TEST_P(StoriesOnEveryStore, ADamagedManifestBesideANewerHeaderIsLeftToTheComputerHoldingIt) {
    start(1);
    SyncComputer &a = computers[0], &b = computers[1];
    b.vault->changePassword(test::password(SyncComputer::masterPassword), test::password("a new password"),
                            fastKDFParams());
    b.sync();
    auto view = remote.open(9);
    damageManifest(*view, manifestDamages[0]);
    const RemoteObject damaged = *view->get(RemotePaths::manifest);

    expectError(SyncError::damagedManifestBesideNewerHeader(), [&] { a.sync(); });
    EXPECT_EQ(view->get(RemotePaths::manifest)->data, damaged.data) << "nothing is written";
    EXPECT_NE(a.vault->headerData(), b.vault->headerData());

    b.sync();
    EXPECT_NO_THROW(b.vault->decodeRemoteManifest(view->get(RemotePaths::manifest)->data));
    a.sync();
    EXPECT_EQ(a.vault->headerData(), b.vault->headerData()) << "a took the new password up";
    settle();
    expectEverywhere([](const VaultStore::ItemCopy& copy) { EXPECT_EQ(copy.details.fields.at("password"), "p0"); },
                     "newer header");
}

// A computer connecting while the remote manifest is damaged holds nothing to put back: it is told to sync a computer
// that holds the vault and then connect again, and nothing of the attempt stays behind. A wrong password is told as
// such. Once a computer has synced, the connection goes through.
TEST_P(StoriesOnEveryStore, AComputerConnectingBesideADamagedManifestIsToldWhatToDo) {
    for (const ManifestDamage& damage : manifestDamages) {
        SCOPED_TRACE(damage.label);
        start(0);
        auto view = remote.open(9);
        damageManifest(*view, damage);
        const fs::path joining = folders->path() / "1.vault";
        expectError(SyncError::damagedManifestWhileConnecting(),
                    [&] { SyncComputer::joining(1, joining, remote.open); });
        EXPECT_FALSE(fs::exists(joining));
        EXPECT_EQ(std::distance(fs::directory_iterator(folders->path()), fs::directory_iterator()), 1)
            << "only the first computer's vault";
        EXPECT_EQ(errorKindOf([&] { SyncComputer::joining(1, joining, remote.open, "a wrong password"); }),
                  VaultError::Kind::authenticationFailed);

        computers[0].sync();
        computers.push_back(SyncComputer::joining(1, joining, remote.open));
        expectEverywhere([](const VaultStore::ItemCopy& copy) { EXPECT_EQ(copy.details.fields.at("password"), "p0"); },
                         damage.label);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, StoriesOnEveryStore,
                         testing::Values(RemoteKind{"Folder", folderKeepingBackups, nullptr},
                                         RemoteKind{"Git", gitKeepingBackups, nullptr},
                                         RemoteKind{"ApacheWebDAV", onWebDAV, startApache},
                                         RemoteKind{"CephRGW", onCeph, startCeph}),
                         [](const testing::TestParamInfo<RemoteKind>& info) { return info.param.label; });

INSTANTIATE_TEST_SUITE_P(Stores, RemoteHistoryStories,
                         testing::Values(RemoteKind{"Folder", folderKeepingBackups, nullptr},
                                         RemoteKind{"Git", gitKeepingBackups, nullptr}),
                         [](const testing::TestParamInfo<RemoteKind>& info) { return info.param.label; });

}  // namespace
}  // namespace drovane::test
