// Connecting a computer to a vault that another one keeps in a real remote: a bare git repository reached through
// file://, and Apache's WebDAV. The session runs with the real coordinator.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "CoordinatorRig.h"
#include "Store/VaultStore.h"
#include "Support/ApacheWebDAV.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/GitStore.h"
#include "Sync/SyncEngine.h"
#include "Sync/SyncError.h"

using namespace drovane;
namespace fs = std::filesystem;
using Status = SyncCoordinator::Status;

namespace {

// A remote under test: the name feeds SCOPED_TRACE, and the secret is nullopt for the git
// repository and the WebDAV password for Apache.
struct Remote {
    const char* name;
    RemoteConfig config;
    std::optional<std::string> secret;
};

// Git may reach repositories through file:// here; the program allows only ssh and https.
std::shared_ptr<RemoteStore> storesWithFileGit(const RemoteConfig& config, const std::optional<std::string>& secret) {
    // payload<GitConfig>() gives a pointer only when the configuration is git; that case gets a
    // GitStore that also accepts the "file" scheme, and every other method goes through
    // config.makeStore with the secret.
    if (const GitConfig* git = config.payload<GitConfig>())
        return std::make_shared<GitStore>(*git, GitStore::defaultCacheRoot(), "file");
    return config.makeStore(secret);
}

RemoteConfig bareGitRepository(const fs::path& folder) {
    // The bare repository's branch is set to main so that it matches the branch named in the
    // configuration built below.
    const test::ProgramResult made =
        test::runProgram({"git", "init", "--quiet", "--bare", "-b", "main", folder.string()});
    EXPECT_EQ(made.exitStatus, 0) << made.output;
    return RemoteConfig::git(GitConfig("file://" + folder.string(), "main", ""));
}

// A fresh collection, made as the settings' connection test makes it.
Remote apacheRemote() {
    const std::string collection = test::freshCollection();
    // The collection is verified before use, so an unusable server shows up here rather than in
    // the tests' later expectations.
    WebDAVStore(collection, test::davUser, test::davPassword).verify();
    return {"Apache WebDAV", RemoteConfig::webdav(collection, test::davUser), test::davPassword};
}

// Another computer's vault with two items, sent to the remote by its first sync. Returns the items' ids.
std::set<UUID> pushVault(const Remote& remote, const fs::path& folder) {
    // The vault is made with the rig's master password, so connect's default password opens it on
    // the connecting side.
    std::shared_ptr<VaultStore> vault = VaultStore::create(folder, test::password(test::SessionRig::masterPassword),
                                                           test::fastKDFParams(), UUID::random());
    std::set<UUID> ids;
    for (const char* title : {"Mail", "Bank"})
        ids.insert(vault->save(test::loginOverview(title), test::loginDetails(std::string("pw-") + title)).id());
    SyncEngine(vault, storesWithFileGit(remote.config, remote.secret)).sync();
    return ids;
}

// A set of ids ignores listing order, so the result can be compared directly with what pushVault
// returns.
std::set<UUID> listed(const VaultSession& session) {
    std::set<UUID> ids;
    for (const ItemOverview& item : session.items()) ids.insert(item.id());
    return ids;
}

struct ConnectRig : test::CoordinatorRig {
    ConnectRig() {
        makeRemoteStore = storesWithFileGit;
        startCoordinator();
    }
    // connectExisting, then its background work and completions; the answer it gave.
    std::optional<bool> connect(const Remote& remote, const std::string& password = masterPassword) {
        std::optional<bool> answer;
        // The completion may fire at once, before any background work; otherwise the session must
        // report busy until background.runAll has run the work and its completions.
        session().connectExisting(remote.config, remote.secret, QString::fromStdString(password),
                                  [&](bool succeeded) { answer = succeeded; });
        // Busy is checked only while no answer has come. An answer that never comes leaves the
        // result as nullopt, which fails the caller's comparison with true or false.
        if (!answer) EXPECT_TRUE(session().busy());
        background.runAll();
        EXPECT_FALSE(session().busy());
        return answer;
    }
    // What the support folder holds (the workspaces and the default vault live there), without git's cache of
    // work trees, which the stores keep between runs.
    std::set<fs::path> leftovers() const {
        std::set<fs::path> entries;
        // The support folder is taken as the default vault's parent; if it does not exist yet, the
        // set is empty.
        const fs::path support = defaultVault().parent_path();
        if (!fs::exists(support)) return entries;
        for (auto entry = fs::recursive_directory_iterator(support); entry != fs::recursive_directory_iterator();
             ++entry) {
            // disable_recursion_pending keeps the iterator out of git-cache, and continue leaves
            // the folder itself out of the set.
            if (entry->path().filename() == "git-cache") {
                entry.disable_recursion_pending();
                continue;
            }
            entries.insert(entry->path());
        }
        return entries;
    }
};

}  // namespace

TEST(SessionConnect, AVaultInABareGitRepositoryOrOnApacheIsClonedAndUnlockedWithItsItemsAndItsRemoteKept) {
    test::TempDir elsewhere;
    // Both remotes live under one temporary folder; each pushing vault gets its own folder named
    // after its remote.
    const Remote remotes[] = {{"git", bareGitRepository(elsewhere / "vault.git"), std::nullopt}, apacheRemote()};
    for (const Remote& remote : remotes) {
        SCOPED_TRACE(remote.name);
        const std::set<UUID> items = pushVault(remote, elsewhere / (std::string(remote.name) + " vault"));
        // Each remote gets a fresh rig, so the second connection starts with no vault and no
        // remote configuration.
        ConnectRig rig;
        VaultSession& session = rig.session();
        EXPECT_EQ(rig.connect(remote), true);
        EXPECT_EQ(session.lastError(), std::nullopt);
        EXPECT_EQ(session.state(), VaultSession::State::unlocked);
        EXPECT_EQ(listed(session), items);
        // items.begin() is the smallest id, not necessarily the first saved; either item carries
        // exactly one password field.
        EXPECT_EQ(session.store()->details(*items.begin()).fields.count("password"), 1u);
        EXPECT_FALSE(session.touchIDEnabled());
        EXPECT_EQ(rig.coordinator().config(), remote.config);

        // The method and its credential are the new vault's own: the next unlock finds them again.
        session.lock();
        // After the lock, unlocking must reload the method and its credential from the vault.
        // hasSecret is true only for Apache, which has a password.
        rig.unlock();
        EXPECT_EQ(rig.coordinator().config(), remote.config);
        EXPECT_EQ(rig.coordinator().hasSecret(remote.config), remote.secret.has_value());
    }
}

TEST(SessionConnect, TheFirstSyncAfterConnectingToApacheFindsNothingToDo) {
    test::TempDir elsewhere;
    const Remote remote = apacheRemote();
    pushVault(remote, elsewhere / "vault");
    ConnectRig rig;
    ASSERT_EQ(rig.connect(remote), true);
    // settle runs the sync that connecting asks for. The clone already matches the remote, so the
    // report shows 0 pulled and 0 pushed.
    rig.settle();
    EXPECT_EQ(rig.coordinator().status(), Status::idle());
    ASSERT_TRUE(rig.coordinator().lastReport());
    EXPECT_EQ(rig.coordinator().lastReport()->pulled, 0);
    EXPECT_EQ(rig.coordinator().lastReport()->pushed, 0);
}

TEST(SessionConnect, AFailedConnectionSaysWhyAndLeavesNoFolderBehind) {
    test::TempDir elsewhere;
    const Remote pushedGit{"git", bareGitRepository(elsewhere / "vault.git"), std::nullopt};
    pushVault(pushedGit, elsewhere / "vault");
    const Remote pushedApache = apacheRemote();
    pushVault(pushedApache, elsewhere / "apache vault");
    const std::string wrongPassword = "Wrong password or corrupted data.";
    // The expected text for an empty remote is taken from the missing-header error itself, so the
    // test follows that error's wording.
    const std::string empty = SyncError::notFound("vault.vhdr").what();
    const struct {
        const char* name;
        Remote remote;
        std::string password;
        std::string error;
    } cases[] = {
        {"a wrong password for the git vault", pushedGit, "not it", wrongPassword},
        {"a wrong password for the Apache vault", pushedApache, "not it", wrongPassword},
        {"an empty git repository",
         {"git", bareGitRepository(elsewhere / "empty.git"), std::nullopt},
         test::SessionRig::masterPassword,
         empty},
        {"an empty Apache collection", apacheRemote(), test::SessionRig::masterPassword, empty},
        {"Apache refusing the password",
         {"", pushedApache.config, "not the password"},
         test::SessionRig::masterPassword,
         "The remote rejected the credentials. Sign in again."},
        {"no remote",
         {"", RemoteConfig::off(), std::nullopt},
         test::SessionRig::masterPassword,
         "No remote configured."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs twice with a fresh rig, once in the default workspace and once in a
        // newly added one.
        for (bool inNewWorkspace : {false, true}) {
            SCOPED_TRACE(inNewWorkspace ? "in a new workspace" : "in the default workspace");
            ConnectRig rig;
            VaultSession& session = rig.session();
            if (inNewWorkspace) session.addWorkspace("Work", "briefcase", "blue");
            const std::vector<Workspace> workspaces = session.workspaces();
            // The snapshot is taken after the workspace is added. An equal set afterwards means
            // the failed connection neither added nor removed anything in the support folder.
            const std::set<fs::path> before = rig.leftovers();

            EXPECT_EQ(rig.connect(c.remote, c.password), false);
            EXPECT_EQ(session.lastError(), QString::fromStdString(c.error));
            EXPECT_EQ(session.state(), VaultSession::State::noVault);
            EXPECT_EQ(session.store(), nullptr);
            EXPECT_EQ(session.workspaces(), workspaces);
            // The session's vault URL must not exist on disk after the failure.
            EXPECT_FALSE(fs::exists(session.vaultURL()));
            EXPECT_EQ(rig.leftovers(), before);
            EXPECT_EQ(rig.coordinator().config(), RemoteConfig::off());
        }
    }
}

TEST(SessionConnect, AFolderThatHoldsAVaultIsLeftAsItWas) {
    test::TempDir elsewhere;
    const Remote remote{"git", bareGitRepository(elsewhere / "vault.git"), std::nullopt};
    pushVault(remote, elsewhere / "vault");
    // A plain CoordinatorRig is used because the existing vault must be made before
    // startCoordinator; ConnectRig starts the coordinator in its constructor.
    test::CoordinatorRig rig;
    rig.makeRemoteStore = storesWithFileGit;
    rig.makeVault(rig.defaultVault());
    rig.startCoordinator();
    const std::set<UUID> none;
    std::optional<bool> answer;
    // This calls connectExisting directly rather than through connect(), so the busy checks are
    // skipped.
    rig.session().connectExisting(remote.config, std::nullopt, "correct horse battery staple",
                                  [&](bool succeeded) { answer = succeeded; });
    rig.background.runAll();
    EXPECT_EQ(answer, false);
    EXPECT_EQ(rig.session().lastError(),
              "A vault already exists at " + QString::fromStdString(rig.defaultVault().string()));
    // The session stays locked on the vault that was already there, instead of returning to
    // noVault.
    EXPECT_EQ(rig.session().state(), VaultSession::State::locked);
    rig.unlock();
    // Once unlocked, that vault lists none of the remote's items: connecting copied nothing into
    // it.
    EXPECT_EQ(listed(rig.session()), none);
}
