// The first push of a whole vault to an empty remote, through Apache WebDAV and through the S3 test server.

#include <cstdio>
#include <functional>
#include <map>

#include "BenchVault.h"
#include "Cases.h"
#include "JobAndFloor.h"
#include "StoreServers.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncEngine.h"

namespace drovane::bench {

namespace {

using MakeStore = std::function<std::shared_ptr<RemoteStore>(const std::string& name)>;

std::string perItem(double seconds, size_t items) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3 / static_cast<double>(items));
    return text;
}

// Every iteration pushes the vault to a fresh remote folder as a device's first sync does. The floor puts the same
// item files, create-only, straight through the same kind of store into another fresh folder: one request each.
void firstPush(benchmark::State& state, const MakeStore& makeStore) {
    BenchVault& vault = BenchVault::ofSize(static_cast<size_t>(state.range(0)));
    const auto& store = vault.store();
    std::vector<std::pair<std::string, Bytes>> itemFiles;
    for (const UUID& id : vault.itemIDs()) itemFiles.emplace_back(RemotePaths::item(id), *store->itemData(id));

    static int runs = 0;
    JobAndFloor measure(state);
    for (auto _ : state) {
        std::string name = "push-" + std::to_string(vault.size()) + "-" + std::to_string(++runs);
        auto remote = makeStore(name);
        auto floorRemote = makeStore(name + "-floor");
        // A first push starts from a device that has never synced; whatever the vault knew of another remote
        // comes back afterwards.
        SyncState known = store->loadSyncState();
        store->saveSyncState(SyncState());
        measure.job([&] {
            if (SyncEngine(store, remote).sync().pushed != static_cast<int64_t>(vault.size()))
                state.SkipWithError("the first push did not send every item");
        });
        store->saveSyncState(known);
        measure.floor([&] {
            for (const auto& [path, bytes] : itemFiles) floorRemote->put(path, bytes, std::nullopt);
        });
    }
    if (measure.jobRuns() > 0)
        state.SetLabel(perItem(measure.meanJobSeconds(), vault.size()) + " per item (floor " +
                       perItem(measure.meanFloorSeconds(), vault.size()) + ")");
}

// Servers start on first use, so a filtered run that skips these cases starts none.
template <class Server>
const Server& server() {
    static Server instance;
    return instance;
}

}  // namespace

void registerPushCases(const std::vector<int64_t>& sizes) {
    auto add = [&](const std::string& name, MakeStore makeStore) {
        auto body = [makeStore](benchmark::State& state) {
            try {
                firstPush(state, makeStore);
            } catch (const std::exception& error) {
                state.SkipWithError(error.what());
            }
        };
        // A push of the largest vault takes a minute, so it runs fewer times than the smaller ones.
        for (int64_t size : sizes) addCase(name, body, {size}, {.iterations = size >= 10000 ? 3 : 5});
    };
    add("first_push_webdav", [](const std::string& name) { return server<ApacheWebDAV>().store(name); });
    add("first_push_s3", [](const std::string& name) { return server<S3TestServer>().store(name); });
}

}  // namespace drovane::bench
