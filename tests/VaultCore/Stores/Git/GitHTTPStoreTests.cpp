#include <gtest/gtest.h>

#include <fstream>

#include "GitSandbox.h"
#include "Support/ApacheServer.h"
#include "Support/ErrorChecks.h"
#include "Support/RemoteStoreContract.h"
#include "Sync/RemotePaths.h"

using namespace drovane;
using namespace drovane::test;
namespace fs = std::filesystem;

namespace {

const std::string signInText =
    "Git could not sign in. Add your SSH key to the agent (ssh-add) or use a deploy key without a passphrase.";

// Apache serving one bare repository through git http-backend, for the user alice.
struct GitHTTPServer {
    GitSandbox sandbox;
    ApacheServer apache{
        {.siteConfig = ApacheServer::config("git.conf"), .users = {{"alice", "secret"}}, .folders = {}}};
    fs::path bare = makeRepository("vault.git");

    fs::path makeRepository(const std::string& name) {
        const fs::path path = apache.root() / "repositories" / name;
        fs::create_directories(path.parent_path());
        EXPECT_EQ(GitSandbox::git({"init", "-q", "--bare", "-b", "main", path.string()}).exitStatus, 0);
        return path;
    }

    std::string url(const std::string& name = "vault.git") const { return apache.url("/git/" + name); }

    // Credentials as a user keeps them: in git's credential store, never in the address.
    void saveCredentials(const std::string& user, const std::string& password) const {
        const fs::path file = sandbox.home() / ".git-credentials";
        std::ofstream(sandbox.home() / ".gitconfig")
            << "[credential]\n\thelper = store --file=" << file.string() << "\n";
        std::ofstream(file) << "http://" << user << ":" << password << "@127.0.0.1:" << apache.port() << "\n";
    }

    std::unique_ptr<GitStore> store(const std::string& computer = "this", const std::string& name = "vault.git") {
        return sandbox.store(url(name), computer, "", "http");
    }
};

class SignedInHTTPGitStore : private GitHTTPServer, public GitStore {
  public:
    SignedInHTTPGitStore() : GitStore(GitConfig(GitHTTPServer::url(), "main", ""), sandbox.cacheRoot("this"), "http") {
        saveCredentials("alice", "secret");
    }
};

INSTANTIATE_TEST_SUITE_P(GitHTTP, RemoteStoreContract,
                         testing::Values(RemoteStoreFactory{
                             "HTTPBackend", [] { return std::make_unique<SignedInHTTPGitStore>(); }, true}),
                         RemoteStoreFactory::name);

class GitHTTPStoreTest : public testing::Test, protected GitHTTPServer {};

TEST_F(GitHTTPStoreTest, MissingCredentialsAskTheUserToSignIn) {
    auto store = this->store();
    expectError(SyncError::remote(0, signInText), [&] { store->verify(); });
    expectError(SyncError::remote(0, signInText),
                [&] { store->put(RemotePaths::header, asBytes("header"), std::nullopt); });
    EXPECT_EQ(GitSandbox::commitCount(bare), 0);
}

TEST_F(GitHTTPStoreTest, WrongPasswordAsksTheUserToSignIn) {
    saveCredentials("alice", "wrong");
    expectError(SyncError::remote(0, signInText), [&] { store()->get(RemotePaths::header); });
}

TEST_F(GitHTTPStoreTest, MissingRepositoryIsNotFound) {
    saveCredentials("alice", "secret");
    // Over HTTP git says "repository '<address>' not found", none of its other wordings.
    auto raw = GitStore::run(GitStore::locateGit(), {"ls-remote", url("none.git")}, std::nullopt,
                             GitStore::gitEnvironment("http"));
    EXPECT_NE(raw.stderrText.find("repository '" + url("none.git") + "/' not found"), std::string::npos)
        << raw.stderrText;
    expectError(SyncError::notFound("the repository"), [&] { store("this", "none.git")->verify(); });
    expectError(SyncError::notFound("the repository"), [&] { store("this", "none.git")->get(RemotePaths::header); });
}

TEST_F(GitHTTPStoreTest, SignedInComputersPushInTurnAndConflictWhenTheyRace) {
    saveCredentials("alice", "secret");
    auto mine = store("mine"), theirs = store("theirs");
    EXPECT_NO_THROW(mine->verify());
    mine->put(RemotePaths::header, asBytes("header"), std::nullopt);
    expectError(SyncError::conflict("git push"), [&] {
        mine->withBatch([&] {
            theirs->put(RemotePaths::manifest, asBytes("theirs"), std::nullopt);
            mine->put(RemotePaths::manifest, asBytes("mine"), std::nullopt);
        });
    });
    EXPECT_EQ(toString(mine->get(RemotePaths::manifest)->data), "theirs");
    EXPECT_EQ(GitSandbox::commitSubjects(bare), (std::vector<std::string>{"vault: sync", "vault: sync"}));
}

}  // namespace
