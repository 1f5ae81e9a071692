// The order of connectExisting's steps and what the synchroniser is told, with a folder remote and the recording
// synchroniser (the real coordinator against git and Apache: tests/Vault/Sync/SessionConnectTests.cpp).
#include <gtest/gtest.h>

#include <stdexcept>

#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/FolderStore.h"
#include "Sync/GitHubRepo.h"
#include "Sync/S3Config.h"
#include "Sync/SyncEngine.h"

using namespace drovane;
using drovane::test::SessionRig;
using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// A rig whose remote stores are counted as they are built.
struct ConnectRig : SessionRig {
    int storesBuilt = 0;
    ConnectRig() {
        // Counts each remote store built and still builds it from the config, so a connect behaves
        // as without the rig.
        makeRemoteStore = [this](const RemoteConfig& config, const std::optional<std::string>& secret) {
            ++storesBuilt;
            return config.makeStore(secret);
        };
        start();
    }
    // Starts connectExisting without a secret; its answer comes to `answer`.
    void beginConnecting(const RemoteConfig& config) {
        // Returns before any background work runs, so a test can lock the session or step through
        // the work before the answer comes.
        session().connectExisting(config, std::nullopt, QString::fromStdString(masterPassword),
                                  [this](bool succeeded) { answer = succeeded; });
    }
    std::optional<bool> answer;

    std::optional<bool> connect(const RemoteConfig& config, const std::optional<std::string>& secret) {
        // This local answer shadows the member. The call runs all background work and then checks
        // that the session is no longer busy.
        std::optional<bool> answer;
        session().connectExisting(config, secret, QString::fromStdString(masterPassword),
                                  [&](bool succeeded) { answer = succeeded; });
        background.runAll();
        EXPECT_FALSE(session().busy());
        return answer;
    }
};

// A vault with one item in a folder remote.
RemoteConfig folderRemoteWithAVault(const fs::path& folder) {
    // Builds a vault with the rig's master password and fast key derivation, then syncs it into
    // the remote folder. A connect therefore finds one item, "Mail", there.
    auto vault = VaultStore::create(folder / "source", test::password(SessionRig::masterPassword),
                                    test::fastKDFParams(), UUID::random());
    vault->save(test::loginOverview("Mail"), test::loginDetails("pw"));
    SyncEngine(vault, std::make_shared<FolderStore>(folder / "remote")).sync();
    return RemoteConfig::folder(folder / "remote");
}

}  // namespace

TEST(SessionConnectSteps, TheCloneIsUnlockedThenTheSynchroniserIsToldAskedAndGivenTheMethod) {
    test::TempDir remote;
    const RemoteConfig config = folderRemoteWithAVault(remote.path());
    ConnectRig rig;
    EXPECT_EQ(rig.connect(config, std::nullopt), true);
    EXPECT_EQ(rig.session().state(), VaultSession::State::unlocked);
    EXPECT_EQ(rig.session().items().size(), 1u);
    // The order matters: the session first reports the unlock, then requests the connect sync,
    // then applies the remote method.
    EXPECT_EQ(rig.sync().calls, (Calls{"unlocked", "request connect 0", "apply " + config.displayName()}));
    // The synchroniser was handed the same store the session now holds.
    EXPECT_EQ(rig.sync().unlockedStore, rig.session().store());
}

TEST(SessionConnectSteps, OnlyWebDAVAndS3AreTriedFirstAndAFailedTryDownloadsNothing) {
    const struct {
        RemoteConfig config;
        bool tried;
    } cases[] = {
        {RemoteConfig::webdav("https://dav.example.org/vault/", "ada"), true},
        {RemoteConfig::s3(S3Config("https://s3.example.org", "", "bucket", "", "AKID")), true},
        {RemoteConfig::github(GitHubRepo("acme", "vault", "main", "")), false},
        {RemoteConfig::git(GitConfig("-not-an-address", "main", "")), false},
        {RemoteConfig::folder("/nonexistent/remote"), false},
        {RemoteConfig::off(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config.displayName());
        ConnectRig rig;
        // Every check fails with this text, so a tried remote is refused before anything is
        // downloaded.
        rig.sync().checkAnswer =
            Outcome<QString>::failure(std::make_exception_ptr(std::runtime_error("The server said no.")));
        const bool triedAndRefused = c.tried;
        // The untried ones fail later (nothing at the address, a missing credential, off): never with the try's text.
        EXPECT_EQ(rig.connect(c.config, std::nullopt), false);
        // Only a tried remote makes exactly one call, "check" with its display name. The others
        // fail without a check.
        EXPECT_EQ(rig.sync().calls.size() == 1 && rig.sync().calls[0] == "check " + c.config.displayName(),
                  triedAndRefused);
        EXPECT_EQ(rig.session().lastError() == "The server said no.", triedAndRefused);
        // A refused try builds no remote store, so nothing can have been downloaded.
        if (triedAndRefused) EXPECT_EQ(rig.storesBuilt, 0);
        EXPECT_EQ(rig.session().state(), VaultSession::State::noVault);
        // A failed connect leaves no vault folder behind.
        EXPECT_FALSE(fs::exists(rig.session().vaultURL()));
    }
}

TEST(SessionConnectSteps, AMethodThatCannotBeStoredLeavesTheCloneUnlockedButAnswersFalse) {
    test::TempDir remote;
    const RemoteConfig config = folderRemoteWithAVault(remote.path());
    ConnectRig rig;
    // Storing the method fails only after the clone is unlocked, so the clone stays usable while
    // the answer is false.
    rig.sync().applyFailure = std::runtime_error("disk full");
    EXPECT_EQ(rig.connect(config, "unused"), false);
    EXPECT_EQ(rig.session().lastError(), "disk full");
    EXPECT_EQ(rig.session().state(), VaultSession::State::unlocked);
    EXPECT_EQ(rig.session().items().size(), 1u);
}

TEST(SessionConnectSteps, ALockDuringTheDownloadLeavesTheCloneLocked) {
    test::TempDir remote;
    const RemoteConfig config = folderRemoteWithAVault(remote.path());
    ConnectRig rig;
    rig.beginConnecting(config);
    // The lock lands before the background work runs. The download still completes, but the clone
    // stays locked and the synchroniser hears nothing.
    rig.session().lock();
    rig.background.runAll();
    EXPECT_EQ(rig.answer, false);
    EXPECT_EQ(rig.session().state(), VaultSession::State::locked);
    ASSERT_NE(rig.session().store(), nullptr);
    EXPECT_FALSE(rig.session().store()->isUnlocked());
    EXPECT_TRUE(rig.sync().calls.empty());
}

// The clone's items are read in the background with the download: what the main thread would read at the
// completion is gone, and the list is there all the same.
TEST(SessionConnectSteps, TheClonesItemsAreReadInTheBackground) {
    test::TempDir remote;
    const RemoteConfig config = folderRemoteWithAVault(remote.path());
    ConnectRig rig;
    rig.beginConnecting(config);
    // Runs the work without delivering its result, so the session's list is still empty.
    rig.background.runWork();
    EXPECT_TRUE(rig.session().items().empty());
    // Removes the clone's items folder before delivery. The list still arrives, so the completion
    // step does not read the items again.
    fs::remove_all(rig.session().vaultURL() / "items");
    rig.background.deliver();
    rig.background.runAll();

    EXPECT_EQ(rig.answer, true);
    ASSERT_EQ(rig.session().items().size(), 1u);
    EXPECT_EQ(rig.session().items().front().title, "Mail");
    EXPECT_TRUE(rig.session().corruptIDs().empty());
}
