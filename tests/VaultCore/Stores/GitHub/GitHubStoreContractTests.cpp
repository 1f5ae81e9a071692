// The store contract against the loopback stand-in for the GitHub API, once at the repository's root and once below
// a folder prefix.

#include <atomic>

#include "Support/GitHubContentsServer.h"
#include "Support/RemoteStoreContract.h"
#include "Sync/GitHubStore.h"

using namespace drovane;
using namespace drovane::test;

namespace {

constexpr const char* token = "github_pat_contract";

// One server for the whole executable; every store gets a fresh, empty repository on it.
GitHubContentsServer& server() {
    static GitHubContentsServer shared(token);
    return shared;
}

RemoteStoreFactory factory(const std::string& label, const std::string& prefix) {
    return {label,
            [prefix] {
                static std::atomic<int> repositories{0};
                const std::string name = "vault-" + std::to_string(++repositories);
                server().createRepository("acme/" + name);
                return std::make_unique<GitHubStore>(GitHubRepo("acme", name, "main", prefix), token,
                                                     SyncNetwork::session(), server().apiURL());
            },
            true};
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(GitHub, RemoteStoreContract,
                         testing::Values(factory("RepositoryRoot", ""), factory("FolderPrefix", "team/vault")),
                         RemoteStoreFactory::name);
