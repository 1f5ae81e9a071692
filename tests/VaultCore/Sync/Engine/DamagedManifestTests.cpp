// A remote manifest that does not verify with the vault's key, beside the vault's own header: the first computer that
// syncs puts a manifest back, built from the remote item files that open and what it holds.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Model/ManifestFile.h"
#include "Support/MemoryStore.h"
#include "Support/SyncComputer.h"
#include "Support/SyncReportPrinting.h"
#include "Support/TempDir.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncEngine.h"

namespace drovane::test {
namespace {

using Method = MemoryStore::Method;

// Computer a with a pushed vault of two items and computer b joined to it, over one in-memory remote.
class DamagedManifestTest : public testing::Test {
  protected:
    void SetUp() override {
        a = SyncComputer::withNewVault(0, dir / "a.vault", opener());
        alpha = a.add("alpha", "alpha-1");
        beta = a.add("beta", "beta-1");
        a.sync();
        b = SyncComputer::joining(1, dir / "b.vault", opener());
    }

    RemoteOpener opener() {
        return [this](int) { return store(); };
    }
    std::shared_ptr<MemoryStore> store() { return std::make_shared<MemoryStore>(MemoryStore::Options{}, shared); }
    Manifest remoteManifest() { return a.vault->decodeRemoteManifest(store()->object(RemotePaths::manifest)->data); }
    // Flips a byte of the remote object at `path` and returns the ETag of the damaged object.
    std::string damage(const std::string& path) {
        Bytes data = store()->object(path)->data;
        data[data.size() / 2] ^= 0x20;
        return store()->setObject(path, data);
    }

    TempDir dir;
    std::shared_ptr<MemoryStore::Remote> shared = std::make_shared<MemoryStore::Remote>();
    SyncComputer a, b;
    UUID alpha, beta;
};

// a has not synced since b added two items, one of whose files is then damaged with the manifest. a's manifest lists
// the items it holds as they are (without reading them again), b's item whose file opens (taken), a's new item (sent),
// and not the one whose file does not open: b, which holds it, puts its copy back at its next sync, and a takes it. The
// manifest goes over exactly the damaged object a read.
TEST_F(DamagedManifestTest, IsPutBackListingEveryFileThatOpensAndWhatThisComputerHolds) {
    const UUID gamma = b.add("gamma", "gamma-1");
    const UUID delta = b.add("delta", "delta-1");
    b.sync();
    damage(RemotePaths::item(delta));
    const std::string damagedTag = damage(RemotePaths::manifest);
    const UUID epsilon = a.add("epsilon", "epsilon-1");

    auto memory = store();
    const SyncReport repaired = SyncEngine(a.vault, memory).sync();
    EXPECT_EQ(repaired.pulled, 1);
    EXPECT_EQ(repaired.pushed, 1);
    EXPECT_TRUE(repaired.unapplied.empty()) << "a never held delta";
    const Manifest put = remoteManifest();
    EXPECT_EQ(
        put.versions,
        (std::map<std::string, uint64_t>{
            {alpha.uuidString(), 1}, {beta.uuidString(), 1}, {gamma.uuidString(), 1}, {epsilon.uuidString(), 1}}));
    EXPECT_EQ(put.headerHash, ManifestFile::sha256(a.vault->headerData()));
    int manifestPuts = 0;
    for (const MemoryStore::Call& call : memory->calls()) {
        EXPECT_FALSE(call.method == Method::get &&
                     (call.path == RemotePaths::item(alpha) || call.path == RemotePaths::item(beta)))
            << call.path;
        if (call.method == Method::put && call.path == RemotePaths::manifest) {
            ++manifestPuts;
            EXPECT_EQ(call.ifMatch, damagedTag);
        }
    }
    EXPECT_EQ(manifestPuts, 1);

    const SyncReport fromB = b.sync();
    EXPECT_EQ(fromB.pushed, 1) << "b puts delta back";
    EXPECT_EQ(fromB.pulled, 1) << "and takes epsilon";
    EXPECT_EQ(a.sync().pulled, 1);
    EXPECT_EQ(a.passwords(), b.passwords());
    EXPECT_EQ(a.passwords().at("delta"), "delta-1");
}

// Two computers meet the damaged manifest at once: the one whose put comes second loses its race over the damaged
// object, and its next round takes up the manifest the other put back.
TEST_F(DamagedManifestTest, OfTwoComputersPuttingItBackAtOnceOneCommitsAndTheOtherTakesItUp) {
    a.setPassword(alpha, "alpha-2");
    b.setPassword(beta, "beta-2");
    damage(RemotePaths::manifest);
    bool raced = false;
    a.sync([&](const InterceptedCall& call) {
        if (raced || call.method != InterceptedCall::Method::put || call.path != RemotePaths::manifest) return;
        raced = true;
        b.sync();
    });
    ASSERT_TRUE(raced);
    b.sync();
    EXPECT_EQ(a.passwords(), b.passwords());
    EXPECT_EQ(a.passwords().at("alpha"), "alpha-2");
    EXPECT_EQ(a.passwords().at("beta"), "beta-2");
    EXPECT_EQ(a.vault->loadSyncState().lastGeneration, remoteManifest().generation);
}

}  // namespace
}  // namespace drovane::test
