// Two computers keep one vault in step through the sync engine and the GitHub store, against the loopback stand-in
// for the GitHub API: once as usual, and once with every file too large for the contents API, so that every read
// goes through the blobs API.

#include "Support/GitHubContentsServer.h"
#include "Support/TwoDeviceScenarios.h"
#include "Sync/GitHubStore.h"

namespace drovane::test {
namespace {

RemoteOpener gitHub(std::optional<size_t> largeFileSize) {
    const std::string token = "github_pat_scenarios";
    auto server = std::make_shared<GitHubContentsServer>(token);
    server->createRepository("acme/vault");
    if (largeFileSize) server->setLargeFileSize(*largeFileSize);
    return [server, token](int) {
        return std::make_shared<GitHubStore>(GitHubRepo("acme", "vault", "main", "vaults/personal"), token,
                                             SyncNetwork::session(), server->apiURL());
    };
}

}  // namespace

DROVANE_TWO_DEVICE_SCENARIOS(GitHub, [] { return gitHub(std::nullopt); });
DROVANE_TWO_DEVICE_SCENARIOS(GitHubThroughBlobs, [] { return gitHub(0); });

}  // namespace drovane::test
