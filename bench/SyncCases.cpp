// Synchronising a vault with a remote copy in which nothing changed, through a folder.

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "BenchVault.h"
#include "Cases.h"
#include "CountingStore.h"
#include "JobAndFloor.h"
#include "Store/FileIdentity.h"
#include "Store/VaultFiles.h"
#include "Sync/FolderStore.h"
#include "Sync/GitBlob.h"
#include "Sync/SyncEngine.h"

namespace drovane::bench {

namespace {

struct FolderSyncFixture {
    ScratchFolder scratch{"remote"};
    ScratchFolder caches{"caches"};
    std::shared_ptr<CountingStore> remote;

    // A store of its own for every sync, as the application makes one, keeping its hashes where the application's
    // stores keep them between syncs.
    std::shared_ptr<CountingStore> freshRemote() {
        remote = std::make_shared<CountingStore>(
            std::make_shared<FolderStore>(scratch.path(), caches.path() / "folder-hashes"));
        return remote;
    }
};

// A remote folder that already holds the vault, as an unchanged sync meets it: the first sync pushed everything, a
// second one took in whatever an earlier case changed, and a third, once every file written so far has settled,
// learnt them all. A file younger than FileIdentity::settleTime is read and hashed at every sync (a write within the
// same tick of the file system's clock could pass unseen otherwise); syncs minutes apart never meet one.
FolderSyncFixture& folderSyncFixture(BenchVault& vault) {
    static std::map<const BenchVault*, std::unique_ptr<FolderSyncFixture>> fixtures;
    auto& fixture = fixtures[&vault];
    if (!fixture) {
        fixture.reset(new FolderSyncFixture);
        SyncEngine(vault.store(), fixture->freshRemote()).sync();
    }
    SyncEngine(vault.store(), fixture->freshRemote()).sync();
    std::this_thread::sleep_for(FileIdentity::settleTime + std::chrono::milliseconds(200));
    SyncEngine(vault.store(), fixture->freshRemote()).sync();
    return *fixture;
}

// The floor: every item file read and hashed once.
size_t readAndHashItems(const BenchVault& vault) {
    size_t hashed = 0;
    for (const std::string& name : VaultFiles::list(vault.itemsFolder())) {
        if (!name.ends_with(".vitem")) continue;
        benchmark::DoNotOptimize(GitBlob::sha(VaultFiles::read(vault.itemsFolder() / name, name)));
        ++hashed;
    }
    return hashed;
}

void syncUnchangedThroughFolder(benchmark::State& state) {
    BenchVault& vault = BenchVault::ofSize(static_cast<size_t>(state.range(0)));
    FolderSyncFixture& fixture = folderSyncFixture(vault);
    CountingStore::Counts counts;
    JobAndFloor measure(state);
    for (auto _ : state) {
        std::shared_ptr<CountingStore> remote = fixture.freshRemote();
        measure.job([&] {
            SyncReport report = SyncEngine(vault.store(), remote).sync();
            if (report.pushed || report.pulled) state.SkipWithError("the unchanged sync transferred items");
        });
        counts = remote->counts();
        measure.floor([&] {
            if (readAndHashItems(vault) != vault.size()) state.SkipWithError("the floor missed items");
        });
    }
    state.SetLabel(counts.description());
}

}  // namespace

void registerSyncCases(const std::vector<int64_t>& sizes) {
    addCase("sync_unchanged_folder", syncUnchangedThroughFolder, sizes, {.iterations = 10});
}

}  // namespace drovane::bench
