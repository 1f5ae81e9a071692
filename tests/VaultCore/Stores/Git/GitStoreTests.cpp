#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include "GitSandbox.h"
#include "Support/ErrorChecks.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "UUID.h"
#include "VaultError.h"

using namespace drovane;
using namespace drovane::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A type of its own, so EXPECT_THROW can tell the body's deliberate failure apart from any error
// the store throws.
struct BodyFailed : std::runtime_error {
    BodyFailed() : std::runtime_error("body failed") {}
};

std::string text(const std::optional<RemoteObject>& object) { return object ? toString(object->data) : "<none>"; }

class GitStoreTest : public testing::Test {
  protected:
    // Members initialise in declaration order: the sandbox redirects HOME before the repository
    // and store are made.
    GitSandbox sandbox;
    fs::path bare = sandbox.makeBareRepository();
    std::string url = GitSandbox::fileURL(bare);
    std::unique_ptr<GitStore> store = sandbox.store(url);
};

TEST_F(GitStoreTest, InvalidConfigurationIsRefusedBeforeAnythingHappens) {
    expectError(SyncError::remote(0, "That repository address is not valid."), [&] {
        // An address starting with a dash could be taken by git as an option. Both it and a branch
        // named a..b must be refused in the constructor.
        GitStore(GitConfig("--upload-pack=touch /tmp/x", "main", ""), sandbox.cacheRoot("bad"), "file");
    });
    expectError(SyncError::remote(0, "That repository address is not valid."),
                [&] { GitStore(GitConfig(url, "a..b", ""), sandbox.cacheRoot("bad"), "file"); });
    // Neither the refused constructions nor the fixture's valid one create a cache folder.
    EXPECT_FALSE(fs::exists(sandbox.cacheRoot("bad")));
    EXPECT_FALSE(fs::exists(sandbox.cacheRoot("this"))) << "creating a store touches nothing";
}

TEST_F(GitStoreTest, WorkTreeFolderDependsOnAddressAndBranchOnly) {
    const fs::path root = sandbox.cacheRoot("this");
    const fs::path plain = GitStore::workTreeFolder(root, GitConfig(url, "main", ""));
    EXPECT_EQ(plain.parent_path(), root);
    // The folder name is 16 lowercase hexadecimal digits directly under the cache root.
    EXPECT_TRUE(std::regex_match(plain.filename().string(), std::regex("[0-9a-f]{16}"))) << plain;
    // The prefix leaves the folder unchanged, while changing the branch or the url gives a
    // different folder.
    EXPECT_EQ(GitStore::workTreeFolder(root, GitConfig(url, "main", "vaults/me")), plain);
    EXPECT_NE(GitStore::workTreeFolder(root, GitConfig(url, "other", "")), plain);
    EXPECT_NE(GitStore::workTreeFolder(root, GitConfig(url + "x", "main", "")), plain);
    EXPECT_EQ(store->dir(), plain);
    EXPECT_EQ(store->displayName(), "Git " + url);

    ::setenv("XDG_DATA_HOME", (sandbox.root() / "data").c_str(), 1);
    // The default cache root is derived from XDG_DATA_HOME, which is set just above.
    EXPECT_EQ(GitStore::defaultCacheRoot(), sandbox.root() / "data" / "Drovane" / "git-cache");
}

TEST_F(GitStoreTest, FirstBatchOnAnEmptyRepositoryCreatesTheBranchWithOneCommit) {
    // withBatch returns whatever the body returns, here the etag of the put.
    std::string etag = store->withBatch([&] {
        EXPECT_TRUE(store->list(RemotePaths::itemsPrefix).empty());
        EXPECT_EQ(store->get(RemotePaths::header), std::nullopt);
        return store->put(RemotePaths::header, asBytes("header"), std::nullopt);
    });
    // The etag equals the Git blob hash of the content, so it can be compared with the blob
    // identifiers git reports.
    EXPECT_EQ(etag, GitBlob::sha(asBytes("header")));
    EXPECT_EQ(GitSandbox::commitSubjects(bare), std::vector<std::string>{"vault: sync"});
    EXPECT_EQ(GitSandbox::committedFile(bare, RemotePaths::header), "header");
    EXPECT_EQ(GitSandbox::git({"-C", store->dir().string(), "remote", "get-url", "origin"}).output, url + "\n");
    // Only the owner may read, write or enter the work-tree folder.
    EXPECT_EQ(fs::status(store->dir()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(GitStoreTest, BatchThatOnlyReadsOrRewritesTheSameBytesMakesNoCommit) {
    const std::string item = RemotePaths::item(UUID::random());
    // A put outside a batch commits and pushes at once, giving exactly one commit.
    std::string etag = store->put(item, asBytes("item"), std::nullopt);
    ASSERT_EQ(GitSandbox::commitCount(bare), 1);

    store->withBatch([&] {
        EXPECT_EQ(text(store->get(item)), "item");
        EXPECT_EQ(store->list(RemotePaths::itemsPrefix).size(), 1u);
    });
    // A conditional put of identical bytes returns the same etag and must not commit.
    store->withBatch([&] { EXPECT_EQ(store->put(item, asBytes("item"), etag), etag); });
    store->withBatch([&] {
        // Removing and re-adding the same bytes leaves the tree unchanged, so the count stays at
        // 1.
        store->remove(item, etag);
        store->put(item, asBytes("item"), std::nullopt);
    });
    EXPECT_EQ(text(store->get(item)), "item");
    EXPECT_EQ(GitSandbox::commitCount(bare), 1);
}

TEST_F(GitStoreTest, PushAfterAnotherComputerPushedIsAConflictAndTheNextBatchStartsFromTheirs) {
    auto other = sandbox.store(url, "other");
    const std::string mine = RemotePaths::item(UUID::random()), theirs = RemotePaths::item(UUID::random());
    store->put(RemotePaths::header, asBytes("header"), std::nullopt);

    expectError(SyncError::conflict("git push"), [&] {
        store->withBatch([&] {
            EXPECT_EQ(text(store->get(RemotePaths::header)), "header");
            // The other store's own put commits and pushes while our batch is open, so our push is
            // no longer a fast-forward.
            other->put(theirs, asBytes("theirs"), std::nullopt);  // lands between our fetch and our push
            store->put(mine, asBytes("mine"), std::nullopt);
        });
    });
    // The header commit plus theirs; our rejected commit never reached the repository.
    EXPECT_EQ(GitSandbox::commitCount(bare), 2);
    EXPECT_EQ(GitSandbox::committedFile(bare, mine), std::nullopt);

    // The next batch starts from the remote's tip and no longer holds the refused local commit.
    store->withBatch([&] {
        EXPECT_EQ(text(store->get(theirs)), "theirs");
        EXPECT_EQ(store->get(mine), std::nullopt) << "the refused commit is gone";
        store->put(mine, asBytes("mine again"), std::nullopt);
    });
    EXPECT_EQ(GitSandbox::commitCount(bare), 3);
    EXPECT_EQ(GitSandbox::committedFile(bare, mine), "mine again");
    EXPECT_EQ(GitSandbox::committedFile(bare, theirs), "theirs");
}

TEST_F(GitStoreTest, FailingBodyLeavesNoCommitAndNoTrace) {
    // On an empty repository (no commit to reset to) and on one with history.
    EXPECT_THROW(store->withBatch([&] {
        store->put(RemotePaths::header, asBytes("draft"), std::nullopt);
        throw BodyFailed();
    }),
                 BodyFailed);
    // On a repository with no commits, nothing is pushed, and the draft is not visible to a later
    // get.
    EXPECT_EQ(GitSandbox::commitCount(bare), 0);
    EXPECT_EQ(store->get(RemotePaths::header), std::nullopt);

    std::string etag = store->put(RemotePaths::header, asBytes("committed"), std::nullopt);
    const std::string added = RemotePaths::item(UUID::random());
    EXPECT_THROW(store->withBatch([&] {
        store->put(RemotePaths::header, asBytes("changed"), etag);
        store->put(added, asBytes("new"), std::nullopt);
        throw BodyFailed();
    }),
                 BodyFailed);
    EXPECT_EQ(GitSandbox::commitCount(bare), 1);
    EXPECT_EQ(text(store->get(RemotePaths::header)), "committed");
    EXPECT_EQ(store->get(added), std::nullopt);
    // An empty porcelain status with --ignored means no modified, untracked or ignored file is
    // left in the work tree.
    EXPECT_EQ(GitSandbox::git({"-C", store->dir().string(), "status", "--porcelain", "--ignored"}).output, "");
}

TEST_F(GitStoreTest, ListSkipsHiddenNamesFoldersAndLinksAndSeesTheBatchsOwnWrites) {
    EXPECT_TRUE(store->list("items/").empty());
    const std::string item = RemotePaths::item(UUID::random());
    store->put(item, asBytes("committed"), std::nullopt);
    EXPECT_THROW(store->withBatch([&] {
        const fs::path items = store->dir() / "items";
        std::ofstream(items / ".hidden") << "x";
        fs::create_directories(items / "folder");
        // substr(6) drops the first six characters of the item path, the "items/" the listing
        // below uses. The link points at the committed item.
        fs::create_symlink(items / item.substr(6), items / "link.vitem");
        const std::string written = RemotePaths::item(UUID::random());
        std::string etag = store->put(written, asBytes("written"), std::nullopt);
        // The listing maps each path to its etag: the committed item by its blob hash and the
        // write made in the batch by the etag put returned. The hidden file, the folder and the
        // link are left out.
        std::map<std::string, std::string> expected{{item, GitBlob::sha(asBytes("committed"))}, {written, etag}};
        EXPECT_EQ(store->list("items/"), expected);
        EXPECT_TRUE(store->list("nothing/").empty());
        // Throwing discards the stray files and the write made in the batch.
        throw BodyFailed();
    }),
                 BodyFailed);
}

TEST_F(GitStoreTest, PutsOutsideABatchEachCommitOnceAndRunOneAfterTheOther) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) paths.push_back(RemotePaths::item(UUID::random()));
    std::vector<std::thread> writers;
    for (const std::string& path : paths)
        writers.emplace_back([&, path] { store->put(path, asBytes(path), std::nullopt); });
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(GitSandbox::commitCount(bare), 3);
    for (const std::string& path : paths) EXPECT_EQ(GitSandbox::committedFile(bare, path), path);
}

TEST_F(GitStoreTest, BatchesStartInTheOrderTheyWereRequested) {
    std::mutex lock;
    std::vector<int> order;
    std::atomic<bool> release{false};
    std::thread first([&] {
        store->withBatch([&] {
            while (!release) std::this_thread::sleep_for(5ms);
        });
    });
    // This gives the first batch time to take the store before the others queue behind it.
    std::this_thread::sleep_for(300ms);
    std::vector<std::thread> waiting;
    for (int i = 1; i <= 3; ++i) {
        waiting.emplace_back([&, i] {
            store->withBatch([&] {
                std::lock_guard<std::mutex> guard(lock);
                order.push_back(i);
            });
        });
        std::this_thread::sleep_for(250ms);  // time for this caller to take its place in the queue
    }
    release = true;
    first.join();
    for (std::thread& thread : waiting) thread.join();
    // The waiting batches run in the order they queued, not in whatever order they were woken.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Store objects of one address and branch share a work tree; the application makes a new one per sync.
TEST_F(GitStoreTest, StoreObjectsOverOneWorkTreeTakeTurns) {
    // A second store of the same computer, url and branch resolves to the same work-tree folder.
    auto second = sandbox.store(url);
    ASSERT_EQ(second->dir(), store->dir());
    const std::string first = RemotePaths::item(UUID::random()), later = RemotePaths::item(UUID::random());
    std::thread other;
    std::atomic<bool> otherDone{false};
    store->withBatch([&] {
        store->put(first, asBytes("first"), std::nullopt);
        other = std::thread([&] {
            second->put(later, asBytes("later"), std::nullopt);
            otherDone = true;
        });
        // The other store's put has 400ms in which it could run; it must still be blocked when the
        // wait ends.
        std::this_thread::sleep_for(400ms);
        EXPECT_FALSE(otherDone) << "the other store's batch ran inside ours";
        EXPECT_EQ(text(store->get(first)), "first") << "our uncommitted write was wiped";
    });
    other.join();
    EXPECT_EQ(GitSandbox::committedFile(bare, first), "first");
    EXPECT_EQ(GitSandbox::committedFile(bare, later), "later");
    EXPECT_EQ(GitSandbox::commitCount(bare), 2);
}

TEST_F(GitStoreTest, AnotherProcessWaitsForTheBatchOverTheSameWorkTree) {
    const std::string first = RemotePaths::item(UUID::random()), later = RemotePaths::item(UUID::random());
    // Forked before the batch, so the child shares none of its locks; released from inside the batch.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t child = ::fork();
    // The child exits 0 only if its put succeeded. _exit skips atexit handlers and static
    // destructors, such as gtest's.
    if (child == 0) {
        ::close(go[1]);
        char signal;
        int status = 1;
        // read returns 0 if the write end is closed without a byte, and the child then exits 1
        // without touching the store.
        if (::read(go[0], &signal, 1) == 1) {
            try {
                sandbox.store(url)->put(later, asBytes("later"), std::nullopt);
                status = 0;
            } catch (...) {
            }
        }
        ::_exit(status);
    }
    ::close(go[0]);
    store->withBatch([&] {
        store->put(first, asBytes("first"), std::nullopt);
        EXPECT_EQ(::write(go[1], "g", 1), 1);
        std::this_thread::sleep_for(500ms);
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child is still running, which here means it is
        // waiting for our batch.
        EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the other process's batch ran inside ours";
        EXPECT_EQ(text(store->get(first)), "first") << "our uncommitted write was wiped";
    });
    ::close(go[1]);
    int status = -1;
    // The child is reaped only after the batch ends and the pipe is closed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(GitSandbox::committedFile(bare, first), "first");
    EXPECT_EQ(GitSandbox::committedFile(bare, later), "later");
}

TEST_F(GitStoreTest, WorkTreeWhoseSetUpWasCutShortIsSetUpAgain) {
    fs::create_directories(store->dir());
    // This fakes an interrupted set-up: a repository with no origin remote and a leftover file.
    ASSERT_EQ(GitSandbox::git({"-C", store->dir().string(), "init", "-q", "-b", "main"}).exitStatus, 0);
    std::ofstream(store->dir() / "stray") << "left over";

    store->put(RemotePaths::header, asBytes("header"), std::nullopt);
    EXPECT_EQ(GitSandbox::committedFile(bare, RemotePaths::header), "header");
    // The stray file is not committed, and origin is set again to the store's url.
    EXPECT_EQ(GitSandbox::committedFile(bare, "stray"), std::nullopt);
    EXPECT_EQ(GitSandbox::git({"-C", store->dir().string(), "remote", "get-url", "origin"}).output, url + "\n");
}

TEST_F(GitStoreTest, ProbeFindsWritesEnforcedAndCommitsNothing) {
    // The probe finds writes enforced on an empty repository and on one with history, and adds no
    // commit either time.
    EXPECT_EQ(store->probeConditionalWrites(), ProbeResult::enforced());
    EXPECT_EQ(GitSandbox::commitCount(bare), 0);
    store->put(RemotePaths::header, asBytes("header"), std::nullopt);
    EXPECT_EQ(store->probeConditionalWrites(), ProbeResult::enforced());
    EXPECT_EQ(GitSandbox::commitCount(bare), 1);
}

TEST_F(GitStoreTest, PrefixPlacesObjectsInAFolderOfTheRepository) {
    // The leading and trailing slashes of "/vaults/me/" are dropped, so objects land under the
    // vaults/me folder.
    auto prefixed = sandbox.store(url, "this", "/vaults/me/");
    prefixed->put(RemotePaths::header, asBytes("header"), std::nullopt);
    EXPECT_EQ(GitSandbox::committedFile(bare, "vaults/me/" + std::string(RemotePaths::header)), "header");
    // The store without a prefix works at the repository root, so the header is found only under
    // its full path.
    EXPECT_EQ(store->get(RemotePaths::header), std::nullopt);
    EXPECT_EQ(text(store->get("vaults/me/" + std::string(RemotePaths::header))), "header");
}

TEST_F(GitStoreTest, VerifyAcceptsAnEmptyRepositoryAndReportsAMissingOne) {
    EXPECT_NO_THROW(store->verify());
    store->put(RemotePaths::header, asBytes("header"), std::nullopt);
    EXPECT_NO_THROW(store->verify());
    // The cache folder of the "missing" computer does not exist before its store is used.
    EXPECT_FALSE(fs::exists(sandbox.cacheRoot("missing")));

    auto missing = sandbox.store(GitSandbox::fileURL(sandbox.root() / "none.git"), "missing");
    expectError(SyncError::notFound("the repository"), [&] { missing->verify(); });
    // A failed verify creates no cache folder, and a later get reports the same not-found error.
    EXPECT_FALSE(fs::exists(sandbox.cacheRoot("missing"))) << "verify writes nothing";
    expectError(SyncError::notFound("the repository"), [&] { missing->get(RemotePaths::header); });
}

TEST_F(GitStoreTest, TransportsOutsideTheAllowedListAreRefusedByGit) {
    // The protocols are a colon-separated list. ssh:https excludes file, so git refuses the
    // transport and its error text becomes the message.
    auto httpsOnly = sandbox.store(url, "https-only", "", "ssh:https");
    expectError(SyncError::remote(0, "fatal: transport 'file' not allowed"),
                [&] { httpsOnly->put(RemotePaths::header, asBytes("header"), std::nullopt); });
    EXPECT_EQ(GitSandbox::commitCount(bare), 0);
}

TEST_F(GitStoreTest, WatchdogStopsAGitCommandWhoseServerNeverAnswers) {
    // A listening socket that never answers: the connection is made, the request is sent, nothing comes back.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at zero, so bind picks a free one, which getsockname reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/vault.git";

    // The last argument is the watchdog's time limit for a git command.
    GitStore hung(GitConfig(silent, "main", ""), sandbox.cacheRoot("hung"), "http", 500ms);
    const auto started = std::chrono::steady_clock::now();
    // Stopped with nothing on standard error: a failed command like any other.
    expectError(SyncError::remote(0, "git failed"), [&] { hung.get(RemotePaths::header); });
    // The wide bound only shows that the watchdog ended the command rather than git's own
    // timeouts.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    ::close(listener);
}

TEST_F(GitStoreTest, ALockFileThatIsALinkFailsTheBatchAndFreesTheGate) {
    // The lock file is a sibling of the work-tree folder, named after it with .lock appended.
    const fs::path lockFile = store->dir().parent_path() / (store->dir().filename().string() + ".lock");
    fs::create_directories(lockFile.parent_path());
    fs::create_symlink(sandbox.root() / "elsewhere", lockFile);
    // Opening the lock through a link fails with ELOOP, and the link's target is never created.
    EXPECT_EQ(ioErrorText([&] { store->get(RemotePaths::header); }),
              "open " + lockFile.string() + ": " + std::strerror(ELOOP));
    EXPECT_FALSE(fs::exists(sandbox.root() / "elsewhere"));

    fs::remove(lockFile);
    store->put(RemotePaths::header, asBytes("header"), std::nullopt);  // would wait for ever on a gate left shut
    EXPECT_EQ(GitSandbox::committedFile(bare, RemotePaths::header), "header");
}

TEST_F(GitStoreTest, ObjectsThatAreNotPlainFilesAreRefused) {
    EXPECT_THROW(store->withBatch([&] {
        fs::create_directories(store->dir() / "items");
        // The link points outside the work tree. get, put and remove must each throw and leave the
        // link in place.
        fs::create_symlink("/etc/passwd", store->dir() / "items" / "link.vitem");
        EXPECT_THROW(store->get("items/link.vitem"), SyncError);
        EXPECT_THROW(store->put("items/link.vitem", asBytes("x"), std::nullopt), SyncError);
        EXPECT_THROW(store->remove("items/link.vitem", std::nullopt), SyncError);
        EXPECT_TRUE(fs::is_symlink(store->dir() / "items" / "link.vitem"));
        throw BodyFailed();
    }),
                 BodyFailed);
}

}  // namespace
