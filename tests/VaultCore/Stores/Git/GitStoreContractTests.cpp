#include "GitSandbox.h"
#include "Support/RemoteStoreContract.h"

using namespace drovane;
using namespace drovane::test;

namespace {

struct OwnsSandbox {
    GitSandbox sandbox;
    std::string url = GitSandbox::fileURL(sandbox.makeBareRepository());
};

// A Git store over a fresh bare repository reached through file://, inside a sandbox that goes with the store.
class SandboxedGitStore : private OwnsSandbox, public GitStore {
  public:
    explicit SandboxedGitStore(const std::string& prefix)
        : GitStore(GitConfig(url, "main", prefix), sandbox.cacheRoot("this"), "file") {}
};

INSTANTIATE_TEST_SUITE_P(
    Git, RemoteStoreContract,
    testing::Values(RemoteStoreFactory{"BareRepository", [] { return std::make_unique<SandboxedGitStore>(""); }, true},
                    RemoteStoreFactory{"BareRepositoryWithPrefix",
                                       [] { return std::make_unique<SandboxedGitStore>("vaults/me"); }, true}),
    RemoteStoreFactory::name);

}  // namespace
