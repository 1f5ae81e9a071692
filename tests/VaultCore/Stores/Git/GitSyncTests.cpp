#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "GitSandbox.h"
#include "Model/ItemFile.h"
#include "Support/TwoDeviceScenarios.h"
#include "Sync/RemotePaths.h"

namespace drovane::test {
namespace {

// One bare repository; every computer keeps its own work tree, and every sync opens a new store as the
// application does.
RemoteOpener bareRepository(const std::shared_ptr<GitSandbox>& sandbox, const std::string& url) {
    return [sandbox, url](int computer) -> std::shared_ptr<RemoteStore> {
        return sandbox->store(url, "computer-" + std::to_string(computer));
    };
}

TEST(GitSync, EveryRoundThatChangesTheVaultIsOneVaultSyncCommit) {
    auto sandbox = std::make_shared<GitSandbox>();
    const std::filesystem::path bare = sandbox->makeBareRepository();
    RemoteOpener open = bareRepository(sandbox, GitSandbox::fileURL(bare));
    TempDir folders;

    SyncComputer a = SyncComputer::withNewVault(0, folders / "a.vault", open);
    UUID alpha = a.add("alpha", "alpha-1");
    a.sync();
    const int pushed = GitSandbox::commitCount(bare);
    EXPECT_GE(pushed, 1);

    SyncComputer b = SyncComputer::joining(1, folders / "b.vault", open);
    b.sync();
    EXPECT_EQ(GitSandbox::commitCount(bare), pushed) << "joining and an idle round write nothing";

    a.setPassword(alpha, "alpha-2");
    a.sync();
    EXPECT_EQ(GitSandbox::commitCount(bare), pushed + 1);
    b.sync();
    EXPECT_EQ(b.passwords(), (std::map<std::string, std::string>{{"alpha", "alpha-2"}}));
    a.sync();
    const int inStep = GitSandbox::commitCount(bare);
    a.sync();
    b.sync();
    EXPECT_EQ(GitSandbox::commitCount(bare), inStep) << "rounds of computers in step write nothing";

    std::vector<std::string> subjects = GitSandbox::commitSubjects(bare);
    EXPECT_EQ(static_cast<int>(subjects.size()), inStep);
    EXPECT_TRUE(std::all_of(subjects.begin(), subjects.end(), [](const std::string& s) { return s == "vault: sync"; }));
}

// b merges its edit of alpha with a's and its push is refused (a pushed meanwhile); before the sync runs its round
// again, the person saves alpha over the merged copy, which is on no remote yet. That save was made on the merge, so
// the retry sends it rather than merging it once more against the copy of a's that the merge already answered.
TEST(GitSync, SaveOverAMergeWhosePushWasRefusedIsNotMergedAgain) {
    auto sandbox = std::make_shared<GitSandbox>();
    RemoteOpener open = bareRepository(sandbox, GitSandbox::fileURL(sandbox->makeBareRepository()));
    TempDir folders;
    SyncComputer a = SyncComputer::withNewVault(0, folders / "a.vault", open);
    const UUID alpha = a.add("alpha", "alpha-1"), beta = a.add("beta", "beta-1");
    a.sync();
    SyncComputer b = SyncComputer::joining(1, folders / "b.vault", open);
    a.setPassword(alpha, "from-a");
    b.setPassword(alpha, "from-b");
    a.sync();

    bool pushedMeanwhile = false;
    int manifestReads = 0;
    SyncReport report = b.sync([&](const InterceptedCall& call) {
        if (call.path != RemotePaths::manifest) return;
        if (call.method == InterceptedCall::Method::put && !pushedMeanwhile) {
            pushedMeanwhile = true;
            a.setPassword(beta, "beta-from-a");
            a.sync();  // b's push of its round now meets a branch that moved on
        }
        if (call.method == InterceptedCall::Method::get && ++manifestReads == 2) b.setPassword(alpha, "saved-on-b");
    });
    ASSERT_TRUE(pushedMeanwhile);
    ASSERT_EQ(manifestReads, 2) << "the refused push made the round run again";
    EXPECT_EQ(report.conflicts, 1) << "one merge, not a second one over the save";

    EXPECT_EQ(a.sync().conflicts, 0);
    for (SyncComputer* computer : {&a, &b}) {
        EXPECT_EQ(computer->passwords(),
                  (std::map<std::string, std::string>{{"alpha", "saved-on-b"}, {"beta", "beta-from-a"}}));
        const std::vector<std::string> values = computer->passwordValues(alpha);
        for (const char* value : {"from-a", "from-b"})
            EXPECT_NE(std::find(values.begin(), values.end(), value), values.end()) << computer->index << value;
    }
    EXPECT_EQ(a.itemFiles(), b.itemFiles());
}

// a changes the password and b the notes (and removes a tag) of one item, both before syncing; a syncs. Every push
// of b's next sync is refused, a pushing just before each; before the last, a changes the item's title. b's sync
// gives up with its merge on no remote; the person then saves the item on b over that merge. b's next sync merges
// against a copy both computers held, never against its own unpublished merge: every change is current on both
// computers, the removed tag stays removed, and nothing is tagged.
TEST(GitSync, AMergeWhosePushesWereAllRefusedMergesLaterAgainstACopyBothHeld) {
    auto sandbox = std::make_shared<GitSandbox>();
    RemoteOpener open = bareRepository(sandbox, GitSandbox::fileURL(sandbox->makeBareRepository()));
    TempDir folders;
    SyncComputer a = SyncComputer::withNewVault(0, folders / "a.vault", open);
    const UUID beta = a.add("beta", "beta-1");
    a.sync();
    SyncComputer b = SyncComputer::joining(1, folders / "b.vault", open);
    const UUID id = sharedItem(a, b);
    a.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["password"] = "from-a"; });
    b.edit(id, [](ItemOverview& o, ItemDetails& d) {
        d.fields["notes"] = "notes from b";
        o.tags = {"one"};
    });
    a.sync();

    int pushes = 0;
    try {
        b.sync([&](const InterceptedCall& call) {
            if (call.method != InterceptedCall::Method::put || call.path != RemotePaths::manifest) return;
            if (++pushes == SyncEngine::maxRounds)
                a.edit(id, [](ItemOverview& o, ItemDetails&) { o.title = "title from a"; });
            else
                a.setPassword(beta, "beta-" + std::to_string(pushes));
            a.sync();  // b's push now meets a branch that moved on
        });
        FAIL() << "every push was refused";
    } catch (const SyncError& error) {
        EXPECT_EQ(error, SyncError::conflict("git push"));
    }
    ASSERT_EQ(pushes, SyncEngine::maxRounds);
    b.edit(id, [](ItemOverview& o, ItemDetails&) { o.username = "new@example.com"; });

    EXPECT_EQ(b.sync().conflicts, 0);
    EXPECT_EQ(a.sync().conflicts, 0);
    for (SyncComputer* computer : {&a, &b}) {
        const VaultStore::ItemCopy copy = computer->vault->readForEdit(id);
        EXPECT_EQ(copy.details.fields.at("password"), "from-a") << computer->index;
        EXPECT_EQ(copy.details.fields.at("notes"), "notes from b") << computer->index;
        EXPECT_EQ(copy.overview.title, "title from a") << computer->index;
        EXPECT_EQ(copy.overview.username, "new@example.com") << computer->index;
        EXPECT_EQ(copy.overview.tags, std::vector<std::string>{"one"}) << computer->index;
    }
    EXPECT_EQ(a.itemFiles(), b.itemFiles());
}

// Three computers over one bare repository: the first made the vault, with one item, and the other two joined it.
struct ThreeComputers {
    std::shared_ptr<GitSandbox> sandbox = std::make_shared<GitSandbox>();
    std::filesystem::path bare = sandbox->makeBareRepository();
    RemoteOpener open = bareRepository(sandbox, GitSandbox::fileURL(bare));
    TempDir folders;
    std::array<SyncComputer, 3> computers{maker(), SyncComputer::joining(1, folders / "b.vault", open),
                                          SyncComputer::joining(3, folders / "c.vault", open)};

    SyncComputer maker() {
        SyncComputer a = SyncComputer::withNewVault(0, folders / "a.vault", open);
        a.add("beta", "beta-1");
        a.sync();
        return a;
    }
};

// Syncs `computer` until `refused` of its pushes have been refused, `before` running (and pushing) just before each
// refused push; syncs that give up after their last round are started again.
void syncRefused(SyncComputer& computer, int refused, const std::function<void(int push)>& before) {
    int pushes = 0;
    while (pushes < refused) {
        try {
            computer.sync([&](const InterceptedCall& call) {
                if (call.method != InterceptedCall::Method::put || call.path != RemotePaths::manifest) return;
                if (pushes < refused) before(++pushes);
            });
        } catch (const SyncError& error) {
            ASSERT_TRUE(error.isConflict()) << error.what();
        }
    }
}

// c changes an item's title offline. b changes its notes, and b's pushes are refused round after round, a changing
// the item's password and pushing just before each; then b's push goes through. b merged against a's copy again and
// again before it published, yet the copy c last held is still known: c's title, a's last password and b's notes end
// current on all three computers, and nothing is tagged.
TEST(GitSync, AComputerOfflineWhileAnotherIsRefusedRoundAfterRoundStillMergesFieldByField) {
    ThreeComputers three;
    auto& [a, b, c] = three.computers;
    for (int refused : {6, 9}) {
        const UUID id = sharedItem(a, b);
        c.sync();
        c.edit(id, [](ItemOverview& o, ItemDetails&) { o.title = "title from c"; });
        b.edit(id, [](ItemOverview&, ItemDetails& d) { d.fields["notes"] = "notes from b"; });
        syncRefused(b, refused, [&](int push) {
            a.setPassword(id, "from a " + std::to_string(push));
            a.sync();
        });
        EXPECT_EQ(b.sync().conflicts, 0) << refused;
        EXPECT_EQ(c.sync().conflicts, 0) << refused;
        EXPECT_EQ(a.sync().conflicts, 0) << refused;
        EXPECT_EQ(b.sync().conflicts, 0) << refused;
        for (SyncComputer* computer : {&a, &b, &c}) {
            const VaultStore::ItemCopy copy = computer->vault->readForEdit(id);
            EXPECT_EQ(copy.overview.title, "title from c") << refused << " on " << computer->index;
            EXPECT_EQ(copy.details.fields.at("password"), "from a " + std::to_string(refused)) << refused;
            EXPECT_EQ(copy.details.fields.at("notes"), "notes from b") << refused << " on " << computer->index;
            EXPECT_EQ(copy.overview.tags, (std::vector<std::string>{"one", "two"})) << refused;
        }
        EXPECT_EQ(a.itemFiles(), c.itemFiles()) << refused;
        EXPECT_EQ(b.itemFiles(), c.itemFiles()) << refused;
    }
}

// a, b and c each change a field of their own of one item, again and again, and sync in turn, each one's push
// refused because the next one pushed first: the rounds run again and the merges interleave. Every copy the
// repository held names the copies it held before it, newest first, as far as a record reaches (nothing only one
// computer held comes in between), and every change ends current everywhere, untagged.
TEST(GitSync, ThreeComputersWhoseMergesInterleaveKeepTheRemoteChainInTheirRecords) {
    ThreeComputers three;
    auto& [a, b, c] = three.computers;
    const std::filesystem::path& bare = three.bare;
    const UUID id = sharedItem(a, b);
    c.sync();
    std::array<SyncComputer*, 3> computers{&a, &b, &c};
    std::array<std::string, 3> last;  // each computer's last value
    auto change = [&](int who, int cycle) {
        last[who] = std::to_string(who) + "." + std::to_string(cycle);
        computers[who]->edit(id, [&](ItemOverview& o, ItemDetails& d) {
            if (who == 0) d.fields["password"] = "password " + last[who];
            if (who == 1) d.fields["notes"] = "notes " + last[who];
            if (who == 2) o.username = "user" + last[who] + "@example.com";
        });
    };
    constexpr int cycles = 4;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        for (int who = 0; who < 3; ++who) change(who, cycle);
        for (int who = 0; who < 3; ++who) {
            bool overtaken = false;
            computers[who]->sync([&](const InterceptedCall& call) {
                if (overtaken || call.method != InterceptedCall::Method::put || call.path != RemotePaths::manifest)
                    return;
                overtaken = true;
                const int next = (who + 1) % 3;
                change(next, cycle * 10 + who);
                computers[next]->sync();
            });
        }
    }
    for (int pass = 0; pass < 2; ++pass)
        for (SyncComputer* computer : computers) EXPECT_EQ(computer->sync().conflicts, 0);

    const std::vector<std::string> chain = GitSandbox::blobHistory(bare, RemotePaths::item(id));
    ASSERT_GT(chain.size(), ItemFile::madeFromCap + 1);
    for (size_t at = 0; at < chain.size(); ++at) {
        const std::string blob = GitSandbox::git({"-C", bare.string(), "cat-file", "blob", chain[at]}).output;
        const std::vector<std::string> named = a.vault->madeFrom(asBytes(blob));
        const size_t reach = std::min(ItemFile::madeFromCap, chain.size() - at - 1);
        ASSERT_GE(named.size(), reach) << "copy " << at << " of " << chain.size();
        EXPECT_EQ(std::vector<std::string>(named.begin(), named.begin() + static_cast<std::ptrdiff_t>(reach)),
                  std::vector<std::string>(chain.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                           chain.begin() + static_cast<std::ptrdiff_t>(at + 1 + reach)))
            << "copy " << at << " of " << chain.size();
    }
    for (SyncComputer* computer : computers) {
        const VaultStore::ItemCopy copy = computer->vault->readForEdit(id);
        EXPECT_FALSE(std::count(copy.overview.tags.begin(), copy.overview.tags.end(), "conflict")) << computer->index;
        EXPECT_EQ(copy.details.fields.at("password"), "password " + last[0]) << computer->index;
        EXPECT_EQ(copy.details.fields.at("notes"), "notes " + last[1]) << computer->index;
        EXPECT_EQ(copy.overview.username, "user" + last[2] + "@example.com") << computer->index;
    }
    EXPECT_EQ(a.itemFiles(), b.itemFiles());
    EXPECT_EQ(a.itemFiles(), c.itemFiles());
}

}  // namespace

DROVANE_TWO_DEVICE_SCENARIOS(GitBareRepository, [] {
    auto sandbox = std::make_shared<GitSandbox>();
    return bareRepository(sandbox, GitSandbox::fileURL(sandbox->makeBareRepository()));
});

}  // namespace drovane::test
