/*
 * Registers the shared two-device scenario suite four times: over in-memory remotes with Git-blob
 * or opaque ETags, a batching in-memory remote and a folder remote. Each factory builds one fresh
 * remote that every computer it opens shares.
 */
#include "Support/BatchingMemoryStore.h"
#include "Support/MemoryStore.h"
#include "Support/TwoDeviceScenarios.h"
#include "Sync/FolderStore.h"

namespace drovane::test {
namespace {

RemoteOpener memory(MemoryStore::ETags etags) {
    // Made once per opener, so each computer gets its own store over this one remote; the computer
    // index is ignored.
    auto remote = std::make_shared<MemoryStore::Remote>();
    return [=](int) { return std::make_shared<MemoryStore>(MemoryStore::Options{.etags = etags}, remote); };
}

RemoteOpener batchingMemory(MemoryStore::ETags etags) {
    auto remote = std::make_shared<MemoryStore::Remote>();
    return [=](int) { return std::make_shared<BatchingMemoryStore>(MemoryStore::Options{.etags = etags}, remote); };
}

}  // namespace

DROVANE_TWO_DEVICE_SCENARIOS(MemoryBlobETags, [] { return memory(MemoryStore::ETags::gitBlob); });
DROVANE_TWO_DEVICE_SCENARIOS(MemoryOpaqueETags, [] { return memory(MemoryStore::ETags::opaque); });
DROVANE_TWO_DEVICE_SCENARIOS(BatchingMemory, [] { return batchingMemory(MemoryStore::ETags::gitBlob); });
DROVANE_TWO_DEVICE_SCENARIOS(Folder, [] {
    // Captured by the opener, so the temporary folder lives as long as any copy of the opener
    // does.
    auto root = std::make_shared<TempDir>();
    return RemoteOpener([root](int) { return std::make_shared<FolderStore>(root->path() / "remote"); });
});

}  // namespace drovane::test
