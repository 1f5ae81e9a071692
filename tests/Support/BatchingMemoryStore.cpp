/*
 * Batches are serialised with a ticket queue under mutex_. Each body runs against view_, whose
 * remote starts as a copy of the shared remote. The result is copied back only when it changed and
 * no other writer moved the shared remote's write count since the copy. batchThread_ lets calls
 * made from inside a running batch go straight to the view instead of queueing behind their own
 * batch.
 */
#include "Support/BatchingMemoryStore.h"

namespace drovane::test {

BatchingMemoryStore::BatchingMemoryStore() : BatchingMemoryStore(MemoryStore::Options{}) {}

BatchingMemoryStore::BatchingMemoryStore(MemoryStore::Options options, std::shared_ptr<MemoryStore::Remote> remote)
    : remote_(remote ? std::move(remote) : std::make_shared<MemoryStore::Remote>()),
      viewRemote_(std::make_shared<MemoryStore::Remote>()),
      view_(std::move(options), viewRemote_) {}

bool BatchingMemoryStore::inBatch() const {
    std::lock_guard lock(mutex_);
    return batchThread_.has_value();
}

template <class Call>
auto BatchingMemoryStore::inOwnBatchUnlessInside(Call&& call) {
    bool inside;
    {
        std::lock_guard lock(mutex_);
        inside = batchThread_ == std::this_thread::get_id();
    }
    // Without this, a call from the batch's own thread would wait for a ticket that is served only
    // after that same batch ends.
    if (inside) return call();
    return withBatch(call);
}

std::optional<RemoteObject> BatchingMemoryStore::get(const std::string& path) {
    return inOwnBatchUnlessInside([&] { return view_.get(path); });
}

std::string BatchingMemoryStore::put(const std::string& path, ByteView data,
                                     const std::optional<std::string>& ifMatch) {
    return inOwnBatchUnlessInside([&] { return view_.put(path, data, ifMatch); });
}

std::map<std::string, std::string> BatchingMemoryStore::list(const std::string& prefix) {
    return inOwnBatchUnlessInside([&] { return view_.list(prefix); });
}

void BatchingMemoryStore::remove(const std::string& path, const std::optional<std::string>& ifMatch) {
    inOwnBatchUnlessInside([&] { view_.remove(path, ifMatch); });
}

ProbeResult BatchingMemoryStore::probeConditionalWrites() {
    return withBatch([&] { return defaultProbe(); });
}

void BatchingMemoryStore::failNextUpdate(SyncError error) {
    std::lock_guard lock(mutex_);
    updateFailure_ = std::move(error);
}

void BatchingMemoryStore::failNextPublish(SyncError error) {
    std::lock_guard lock(mutex_);
    publishFailure_ = std::move(error);
}

int BatchingMemoryStore::batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

int BatchingMemoryStore::publications() const {
    std::lock_guard lock(mutex_);
    return publications_;
}

void BatchingMemoryStore::runBatch(const std::function<void()>& body) {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = nextTicket_++;
    // Tickets are served in the order taken: with ticket 0 running and 1 and 2 waiting, the end of
    // batch 0 raises serving_ to 1, and only ticket 1's wait returns.
    turn_.wait(lock, [&] { return serving_ == ticket; });
    batchThread_ = std::this_thread::get_id();
    ++batches_;
    // Each armed failure is taken out here, so it hits only this batch.
    std::optional<SyncError> updateFailure = std::exchange(updateFailure_, std::nullopt);
    std::optional<SyncError> publishFailure = std::exchange(publishFailure_, std::nullopt);
    lock.unlock();

    // Runs however the batch ends, throws included, so a failed batch still hands the turn to the
    // next.
    struct EndOfBatch {
        BatchingMemoryStore& store;
        ~EndOfBatch() {
            std::lock_guard lock(store.mutex_);
            store.batchThread_.reset();
            ++store.serving_;
            store.turn_.notify_all();
        }
    } end{*this};

    if (updateFailure) throw *updateFailure;
    uint64_t baseline;
    {
        std::scoped_lock both(remote_->mutex, viewRemote_->mutex);
        viewRemote_->objects = remote_->objects;
        viewRemote_->writes = baseline = remote_->writes;
    }
    body();  // a failing body leaves the shared remote untouched
    if (publishFailure) throw *publishFailure;

    std::scoped_lock both(remote_->mutex, viewRemote_->mutex);
    if (viewRemote_->objects == remote_->objects) return;  // nothing to publish
    // Another store sharing remote_ wrote since the copy was taken, so the view's changes are
    // dropped rather than written over it.
    if (remote_->writes != baseline) throw SyncError::conflict("git push");
    remote_->objects = viewRemote_->objects;
    remote_->writes = viewRemote_->writes;
    std::lock_guard lock2(mutex_);
    ++publications_;
}

}  // namespace drovane::test
