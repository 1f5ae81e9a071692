/*
 * Tests a vault's first push into an empty or partly filled remote through SyncEngine. Every store
 * here is a MemoryStore view over one shared in-memory remote. A view made after a push reads what
 * that push wrote, while the view handed to the engine records its calls. The fixture's helpers
 * run one sync, open the remote manifest with the vault's key and pick out put calls.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Model/ManifestFile.h"
#include "Store/AtomicFile.h"
#include "Support/ErrorChecks.h"
#include "Support/MemoryStore.h"
#include "Support/SyncComputer.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncEngine.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

namespace drovane::test {
namespace {

using Method = MemoryStore::Method;
using ETags = MemoryStore::ETags;

class InitialPushTest : public testing::Test {
  protected:
    // The int argument is ignored; each call yields a new view with the given ETag mode over the
    // fixture's shared remote.
    RemoteOpener opener(ETags etags = ETags::gitBlob) {
        return [=, remote = shared](int) {
            return std::make_shared<MemoryStore>(MemoryStore::Options{.etags = etags}, remote);
        };
    }
    // A fresh view over the same remote whose call log starts empty, so it can watch one sync or
    // seed objects without touching another view's log.
    std::shared_ptr<MemoryStore> store(ETags etags = ETags::gitBlob) {
        return std::make_shared<MemoryStore>(MemoryStore::Options{.etags = etags}, shared);
    }
    SyncReport push(SyncComputer& computer, std::shared_ptr<RemoteStore> remote,
                    std::shared_ptr<const SyncFilter> filter = std::make_shared<SyncEverything>()) {
        // The computer's own opener is bypassed, so only calls made on `remote` are recorded.
        return SyncEngine(computer.vault, std::move(remote), std::move(filter)).sync();
    }
    Manifest remoteManifest(SyncComputer& computer) {
        return computer.vault->decodeRemoteManifest(store()->object(RemotePaths::manifest)->data);
    }
    std::vector<MemoryStore::Call> puts(const MemoryStore& memory) {
        std::vector<MemoryStore::Call> result;
        for (const auto& call : memory.calls())
            if (call.method == Method::put) result.push_back(call);
        return result;
    }

    TempDir dir;
    std::shared_ptr<MemoryStore::Remote> shared = std::make_shared<MemoryStore::Remote>();
};

TEST_F(InitialPushTest, EmptyVaultPushesItsHeaderAndAnEmptyManifest) {
    auto a = SyncComputer::withNewVault(0, dir / "a.vault", opener());
    uint64_t localGeneration = a.vault->manifest().generation;
    auto memory = store();
    SyncReport report = push(a, memory);
    // Nothing is pushed, pulled or in conflict, and the commit lands one generation above the new
    // vault's local one.
    EXPECT_EQ(report, (SyncReport{0, 0, 0, localGeneration + 1}));
    // Header first, manifest last, both without If-Match because the remote holds nothing to
    // replace.
    EXPECT_EQ(puts(*memory), (std::vector<MemoryStore::Call>{{Method::put, RemotePaths::header, std::nullopt},
                                                             {Method::put, RemotePaths::manifest, std::nullopt}}));
    Manifest remote = remoteManifest(a);
    EXPECT_TRUE(remote.versions.empty());
    EXPECT_EQ(remote.headerHash, ManifestFile::sha256(a.vault->headerData()));
    EXPECT_EQ(store()->object(RemotePaths::header)->data, a.vault->headerData());
}

TEST_F(InitialPushTest, PushesEveryItemAndCommitsTheGenerationAboveTheLocalOne) {
    auto a = SyncComputer::withNewVault(0, dir / "a.vault", opener());
    UUID alpha = a.add("alpha", "1");
    // Five saves after the add take alpha to version 6, the number the remote manifest must carry.
    for (int i = 2; i <= 6; ++i) a.setPassword(alpha, std::to_string(i));
    UUID beta = a.add("beta", "1");
    a.remove(beta);  // a tombstone travels like any other item
    uint64_t localGeneration = a.vault->manifest().generation;

    SyncReport report = push(a, store());
    // Two items count as two pushes, however many versions alpha went through locally.
    EXPECT_EQ(report.pushed, 2);
    EXPECT_EQ(report.generation, localGeneration + 1);
    Manifest remote = remoteManifest(a);
    EXPECT_EQ(remote.generation, localGeneration + 1);
    EXPECT_EQ(remote.versions, (std::map<std::string, uint64_t>{{alpha.uuidString(), 6}, {beta.uuidString(), 2}}));
    EXPECT_EQ(a.vault->manifest().generation, localGeneration + 1);
    SyncState state = a.vault->loadSyncState();
    EXPECT_EQ(state.lastGeneration, localGeneration + 1);
    EXPECT_EQ(state.synced, remote.versions);
    EXPECT_TRUE(state.lastSyncAt);
    EXPECT_EQ(state.objects.count(RemotePaths::item(alpha)), 1u);
}

TEST_F(InitialPushTest, WhatTheRemoteAlreadyHoldsIsKeptOrReplacedUnderItsETag) {
    auto a = SyncComputer::withNewVault(0, dir / "a.vault", opener());
    UUID kept = a.add("kept", "1"), replaced = a.add("replaced", "1"), created = a.add("created", "1");
    // An earlier push that failed before its manifest left the header, one item as it is now and a stale item.
    std::string headerETag = store()->setObject(RemotePaths::header, a.vault->headerData());
    // Same bytes as the local item, so under git-blob ETags it should need no put.
    store()->setObject(RemotePaths::item(kept), *a.vault->itemData(kept));
    // Stale bytes at the replaced item's path; their ETag is what the overwrite must match.
    std::string staleETag = store()->setObject(RemotePaths::item(replaced), asBytes("an older upload"));

    auto memory = store();
    SyncReport report = push(a, memory);
    EXPECT_EQ(report.pushed, 2);
    std::map<std::string, std::optional<std::string>> ifMatchByPath;
    // Keyed by path, so the order of puts does not matter.
    for (const auto& call : puts(*memory)) ifMatchByPath[call.path] = call.ifMatch;
    EXPECT_EQ(ifMatchByPath,
              (std::map<std::string, std::optional<std::string>>{{RemotePaths::item(created), std::nullopt},
                                                                 {RemotePaths::item(replaced), staleETag},
                                                                 {RemotePaths::manifest, std::nullopt}}));
    // The header keeps the ETag from seeding, so it was never rewritten.
    EXPECT_EQ(store()->object(RemotePaths::header)->etag, headerETag);
    SyncState state = a.vault->loadSyncState();
    EXPECT_FALSE(state.objects.count(RemotePaths::header)) << "the header was in place";
    // Counts kept, replaced and created, so the item that needed no upload is recorded as synced
    // too.
    EXPECT_EQ(state.synced.size(), 3u) << "the kept item is committed too";
}

TEST_F(InitialPushTest, OpaqueStoreReceivesAnIdenticalHeaderAgainOverItsETag) {
    auto a = SyncComputer::withNewVault(0, dir / "a.vault", opener(ETags::opaque));
    // Seeded with identical bytes, but an opaque ETag says nothing about content.
    std::string headerETag = store(ETags::opaque)->setObject(RemotePaths::header, a.vault->headerData());
    auto memory = store(ETags::opaque);
    push(a, memory);
    // The header is sent again, guarded by the existing ETag instead of create-only.
    EXPECT_EQ(puts(*memory).front(), (MemoryStore::Call{Method::put, RemotePaths::header, headerETag}));
    // Unlike the git-blob case, the rewritten header is recorded among the state's objects.
    EXPECT_EQ(a.vault->loadSyncState().objects.count(RemotePaths::header), 1u);
}

TEST_F(InitialPushTest, ExcludedAndUnreadableItemsStayOffTheRemote) {
    auto a = SyncComputer::withNewVault(0, dir / "a.vault", opener());
    UUID shared = a.add("shared", "1");
    UUID secret = a.add("private", "1");
    // An id no item has, given a file in the items folder that does not decode as an item.
    UUID broken = UUID::random();
    AtomicFile::write(asBytes("not an item file"), a.vault->itemsURL() / (broken.uuidString() + ".vitem"));

    SyncReport report = push(a, store(), std::make_shared<PublicOnly>());
    EXPECT_EQ(report.pushed, 1);
    EXPECT_EQ(remoteManifest(a).versions, (std::map<std::string, uint64_t>{{shared.uuidString(), 1}}));
    EXPECT_FALSE(store()->object(RemotePaths::item(secret)));
    EXPECT_FALSE(store()->object(RemotePaths::item(broken)));
    EXPECT_EQ(a.vault->manifest().version(secret), 1u) << "the local manifest keeps the excluded item";
    SyncState state = a.vault->loadSyncState();
    EXPECT_FALSE(state.synced.count(secret.uuidString()));
    // Neither the filtered-out item nor the unreadable file lands in the skipped map.
    EXPECT_TRUE(state.skipped.empty());
}

// Of two computers pushing different vaults into one empty remote, the one whose header lands first commits: the
// header is written create-only. The other fails cleanly and keeps failing without writing, and nobody joining sees
// its items.
TEST_F(InitialPushTest, OfTwoComputersPushingIntoOneEmptyRemoteOnlyOneCommits) {
    auto a = SyncComputer::withNewVault(0, dir / "a.vault", opener());
    auto b = SyncComputer::withNewVault(1, dir / "b.vault", opener());
    a.add("from a", "a");
    UUID fromB = b.add("from b", "b");
    bool raced = false;
    // Runs b's whole sync at a's first manifest put, once a's header is already on the remote.
    a.sync([&](const InterceptedCall& call) {
        if (raced || call.method != InterceptedCall::Method::put || call.path != RemotePaths::manifest) return;
        raced = true;
        // b's create-only header put finds a's header and fails as a conflict on that path.
        expectError(SyncError::conflict(RemotePaths::header), [&] { b.sync(); });
    });
    ASSERT_TRUE(raced);
    EXPECT_EQ(b.passwords(), (std::map<std::string, std::string>{{"from b", "b"}})) << "the loser keeps its vault";
    // b committed nothing, so its recorded generation stays at zero.
    EXPECT_EQ(b.vault->loadSyncState().lastGeneration, 0u);

    auto memory = store();
    // a's manifest now sits beside a's header and does not open under b's key, so b stops as
    // corrupt before any put.
    expectError(VaultError::corruptManifest(), [&] { SyncEngine(b.vault, memory).sync(); });
    EXPECT_EQ(memory->count(Method::put), 0);

    auto c = SyncComputer::joining(2, dir / "c.vault", opener());
    EXPECT_EQ(c.passwords(), (std::map<std::string, std::string>{{"from a", "a"}}));
    EXPECT_FALSE(store()->object(RemotePaths::item(fromB))) << "the loser sent nothing after its header";
    // Right after joining there is nothing more to bring down.
    EXPECT_EQ(c.sync().pulled, 0);
}

}  // namespace
}  // namespace drovane::test
