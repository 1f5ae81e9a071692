/*
 * Runs the shared RemoteStoreContract suite against three in-memory stores: one with git-blob
 * ETags, one with opaque ETags, and a batching store. The third factory field is true for all but
 * the opaque-ETag store.
 */
#include "Support/BatchingMemoryStore.h"
#include "Support/MemoryStore.h"
#include "Support/RemoteStoreContract.h"

using namespace drovane;
using namespace drovane::test;

// Each instance takes its test name from its factory's label.
INSTANTIATE_TEST_SUITE_P(
    Memory, RemoteStoreContract,
    testing::Values(
        RemoteStoreFactory{"GitBlobETags", [] { return std::make_unique<MemoryStore>(); }, true},
        RemoteStoreFactory{
            "OpaqueETags",
            [] { return std::make_unique<MemoryStore>(MemoryStore::Options{.etags = MemoryStore::ETags::opaque}); },
            false},
        RemoteStoreFactory{"Batching", [] { return std::make_unique<BatchingMemoryStore>(); }, true}),
    RemoteStoreFactory::name);
