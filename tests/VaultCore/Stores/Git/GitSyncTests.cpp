#include <gtest/gtest.h>

#include <algorithm>

#include "GitSandbox.h"
#include "Support/TwoDeviceScenarios.h"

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

}  // namespace

DROVANE_TWO_DEVICE_SCENARIOS(GitBareRepository, [] {
    auto sandbox = std::make_shared<GitSandbox>();
    return bareRepository(sandbox, GitSandbox::fileURL(sandbox->makeBareRepository()));
});

}  // namespace drovane::test
