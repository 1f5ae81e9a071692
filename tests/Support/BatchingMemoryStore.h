#pragma once
// An in-memory BatchingRemoteStore for tests, modelled on a store that works on a local copy of the remote and
// publishes it at the end of a batch (as a Git work tree is pushed). A batch copies the shared remote into its
// view, runs the body against the view, and publishes the view only when it changed; publishing fails with
// SyncError::conflict("git push") when the shared remote moved on since the batch began. Batches run one at a time
// in the order they asked to begin. Calls made outside a batch form a batch of their own.

#include <condition_variable>
#include <memory>
#include <optional>
#include <thread>

#include "Support/MemoryStore.h"

namespace drovane::test {

class BatchingMemoryStore : public BatchingRemoteStore {
public:
    BatchingMemoryStore();
    explicit BatchingMemoryStore(MemoryStore::Options options, std::shared_ptr<MemoryStore::Remote> remote = nullptr);

    std::string displayName() const override { return view_.displayName(); }
    std::optional<RemoteObject> get(const std::string& path) override;
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override;
    std::map<std::string, std::string> list(const std::string& prefix) override;
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override;
    // Runs the default probe inside one batch.
    ProbeResult probeConditionalWrites() override;

    std::shared_ptr<MemoryStore::Remote> remote() const { return remote_; }
    // The store that works on the batch's view: its call log, armed failures and direct access to the view.
    MemoryStore& view() { return view_; }

    // Makes the next batch fail before its body runs, or when it publishes.
    void failNextUpdate(SyncError error);
    void failNextPublish(SyncError error);

    int batches() const;       // batches begun
    int publications() const;  // batches that published a change
    bool inBatch() const;      // whether a batch is running now

protected:
    void runBatch(const std::function<void()>& body) override;

private:
    template <class Call>
    auto inOwnBatchUnlessInside(Call&& call);

    std::shared_ptr<MemoryStore::Remote> remote_;
    std::shared_ptr<MemoryStore::Remote> viewRemote_;
    MemoryStore view_;

    mutable std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t nextTicket_ = 0, serving_ = 0;
    std::optional<std::thread::id> batchThread_;
    std::optional<SyncError> updateFailure_, publishFailure_;
    int batches_ = 0, publications_ = 0;
};

}  // namespace drovane::test
