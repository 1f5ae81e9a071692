/*
 * Checks that BatchingMemoryStore keeps writes made inside withBatch to itself until the batch
 * ends, then publishes them to the shared remote in one publication. A failing body, a failing
 * update or publish, and a remote that moved during the batch each leave the shared remote
 * unchanged. The tests also check that concurrent batches run one after another and that the
 * conditional-write probe fits in one batch. A second MemoryStore over store.remote() sees only
 * what has been published.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Support/BatchingMemoryStore.h"
#include "Support/ErrorChecks.h"

using namespace drovane;
using test::BatchingMemoryStore;
using test::expectError;
using test::MemoryStore;

TEST(BatchingMemoryStore, WritesReachTheRemoteOnlyWhenTheBatchEnds) {
    BatchingMemoryStore store;
    // other reads the shared remote directly, so it tells a write still held by the batch from one
    // already published.
    MemoryStore other(MemoryStore::Options{}, store.remote());
    int result = store.withBatch([&] {
        store.put("a", asBytes("1"), std::nullopt);
        EXPECT_TRUE(store.get("a"));
        EXPECT_FALSE(other.object("a")) << "not published yet";
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(other.object("a"));
    EXPECT_EQ(store.batches(), 1);
    EXPECT_EQ(store.publications(), 1);

    store.withBatch([&] { store.list("items/"); });
    EXPECT_EQ(store.publications(), 1) << "a batch that only reads publishes nothing";
}

TEST(BatchingMemoryStore, FailingBodyDropsItsWritesAndRethrows) {
    BatchingMemoryStore store;
    expectError(SyncError::network("x"), [&] {
        store.withBatch([&] {
            store.put("a", asBytes("1"), std::nullopt);
            throw SyncError::network("x");
        });
    });
    EXPECT_FALSE(store.get("a"));
    EXPECT_FALSE(store.inBatch());
}

TEST(BatchingMemoryStore, UpdateAndPublishFailuresAndAMovedRemote) {
    BatchingMemoryStore store;
    // The failed update stops withBatch before its body runs, which is why ran stays false.
    store.failNextUpdate(SyncError::unauthorized());
    bool ran = false;
    expectError(SyncError::unauthorized(), [&] { store.withBatch([&] { ran = true; }); });
    EXPECT_FALSE(ran);

    store.failNextPublish(SyncError::network("push"));
    // A put outside any batch still publishes; when that publish fails, the write is dropped
    // locally too.
    expectError(SyncError::network("push"), [&] { store.put("a", asBytes("1"), std::nullopt); });
    EXPECT_FALSE(store.get("a"));

    MemoryStore other(MemoryStore::Options{}, store.remote());
    // other writes to the shared remote while the batch is open, so publishing the batch is
    // rejected as a conflict and "a" never reaches the remote.
    expectError(SyncError::conflict("git push"), [&] {
        store.withBatch([&] {
            store.put("a", asBytes("mine"), std::nullopt);
            other.put("b", asBytes("theirs"), std::nullopt);
        });
    });
    EXPECT_FALSE(other.object("a"));
}

TEST(BatchingMemoryStore, BatchesRunOneAtATime) {
    BatchingMemoryStore store;
    std::atomic<int> inside{0}, most{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            store.withBatch([&] {
                // most keeps the largest number of bodies seen inside at once; the 5 ms sleep
                // gives other threads time to enter if batches could overlap.
                most = std::max(most.load(), ++inside);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --inside;
            });
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(most, 1);
    EXPECT_EQ(store.batches(), 4);
}

TEST(BatchingMemoryStore, ProbeRunsInsideOneBatch) {
    BatchingMemoryStore store;
    EXPECT_EQ(store.probeConditionalWrites(), ProbeResult::enforced());
    EXPECT_EQ(store.batches(), 1);
    // All four puts the probe makes fall within that single batch.
    EXPECT_EQ(store.view().count(MemoryStore::Method::put), 4);
}
