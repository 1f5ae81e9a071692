#include <gtest/gtest.h>

#include <algorithm>

#include "GitSandbox.h"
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

}  // namespace

DROVANE_TWO_DEVICE_SCENARIOS(GitBareRepository, [] {
    auto sandbox = std::make_shared<GitSandbox>();
    return bareRepository(sandbox, GitSandbox::fileURL(sandbox->makeBareRepository()));
});

}  // namespace drovane::test
