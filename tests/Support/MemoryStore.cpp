/*
 * Implements RemoteStore over a map of path to bytes and ETag held in a shared Remote, whose mutex
 * guards the objects and the write counter. Each call first goes through begin, which logs it
 * under this store's logMutex_, applies any armed failure and runs the before-call hook. After
 * that, put, list and remove work on the remote under its lock. The objects, object, setObject and
 * removeObject accessors reach the remote directly, skipping the log, failures and hook.
 */
#include "Support/MemoryStore.h"

#include "Sync/GitBlob.h"

namespace drovane::test {

MemoryStore::MemoryStore() : MemoryStore(Options{}) {}

// A null remote gets a fresh private one; passing another store's remote() shares the objects but
// not the options or the call log.
MemoryStore::MemoryStore(Options options, std::shared_ptr<Remote> remote)
    : options_(std::move(options)), remote_(remote ? std::move(remote) : std::make_shared<Remote>()) {}

// The call is logged even when it then fails. nth is 1-based and counts this call among logged
// calls of its method, so after resetCalls the numbering restarts. For example, after
// failCall(put, 2, e), the first put passes and the second throws e. The hook and error are copied
// under the lock and used outside it, so a hook may call calls() or failCall; the hook runs first
// and may throw before the armed error.
void MemoryStore::begin(Method method, const std::string& path, const std::optional<std::string>& ifMatch) {
    Call call{method, path, ifMatch};
    int nth = 0;
    std::function<void(const Call&, int)> hook;
    std::optional<SyncError> failure;
    {
        std::lock_guard lock(logMutex_);
        calls_.push_back(call);
        for (const auto& c : calls_) nth += c.method == method;
        if (auto it = failures_.find({method, nth}); it != failures_.end()) failure = it->second;
        hook = beforeCall_;
    }
    if (hook) hook(call, nth);
    if (failure) throw *failure;
}

// The caller holds the remote's lock. The shared counter rises even for Git-blob tags; opaque tags
// come from it, so the third write across all stores sharing a remote is tagged "m3" in quotes.
std::string MemoryStore::makeETag(ByteView data) {
    ++remote_->writes;
    if (options_.etags == ETags::gitBlob) return GitBlob::sha(data);
    return "\"m" + std::to_string(remote_->writes) + "\"";
}

std::optional<RemoteObject> MemoryStore::get(const std::string& path) {
    begin(Method::get, path, std::nullopt);
    // begin runs outside the remote lock, and object takes that lock itself.
    return object(path);
}

std::string MemoryStore::put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) {
    begin(Method::put, path, ifMatch);
    std::lock_guard lock(remote_->mutex);
    auto it = remote_->objects.find(path);
    // No If-Match means create-only. With enforcement off, an existing object is overwritten, and
    // a put with an If-Match succeeds even on a missing path.
    if (!ifMatch) {
        if (it != remote_->objects.end() && options_.enforcesCreateOnly) throw SyncError::conflict(path);
    } else if (options_.enforcesIfMatch && (it == remote_->objects.end() || it->second.etag != *ifMatch)) {
        throw SyncError::conflict(path);
    }
    std::string etag = makeETag(data);
    remote_->objects[path] = RemoteObject{Bytes(data.begin(), data.end()), etag};
    return etag;
}

std::map<std::string, std::string> MemoryStore::list(const std::string& prefix) {
    begin(Method::list, prefix, std::nullopt);
    std::lock_guard lock(remote_->mutex);
    std::map<std::string, std::string> listed;
    // Paths sharing the prefix are contiguous in the ordered map from lower_bound on, so the first
    // mismatch ends the scan. With prefix "items/", "items/a" is listed, "items/x/b" is skipped
    // and "itemz" stops the loop.
    for (auto it = remote_->objects.lower_bound(prefix); it != remote_->objects.end(); ++it) {
        const std::string& path = it->first;
        if (path.compare(0, prefix.size(), prefix) != 0) break;
        if (path.find('/', prefix.size()) != std::string::npos) continue;  // deeper than one level
        listed[path] = it->second.etag;
    }
    return listed;
}

void MemoryStore::remove(const std::string& path, const std::optional<std::string>& ifMatch) {
    begin(Method::remove, path, ifMatch);
    std::lock_guard lock(remote_->mutex);
    auto it = remote_->objects.find(path);
    // Removing a missing path succeeds silently even with an If-Match, while a mismatched If-Match
    // is always refused, whatever the options.
    if (it == remote_->objects.end()) return;
    if (ifMatch && it->second.etag != *ifMatch) throw SyncError::conflict(path);
    remote_->objects.erase(it);
}

void MemoryStore::failCall(Method method, int nth, SyncError error) {
    std::lock_guard lock(logMutex_);
    // Arming the same method and number again replaces the earlier error.
    failures_.insert_or_assign({method, nth}, std::move(error));
}

void MemoryStore::setBeforeCall(std::function<void(const Call&, int)> hook) {
    std::lock_guard lock(logMutex_);
    beforeCall_ = std::move(hook);
}

std::vector<MemoryStore::Call> MemoryStore::calls() const {
    std::lock_guard lock(logMutex_);
    return calls_;
}

std::vector<MemoryStore::Method> MemoryStore::methods() const {
    std::vector<Method> result;
    for (const auto& call : calls()) result.push_back(call.method);
    return result;
}

int MemoryStore::count(Method method) const {
    int n = 0;
    for (const auto& call : calls()) n += call.method == method;
    return n;
}

void MemoryStore::resetCalls() {
    std::lock_guard lock(logMutex_);
    calls_.clear();
}

std::map<std::string, RemoteObject> MemoryStore::objects() const {
    std::lock_guard lock(remote_->mutex);
    return remote_->objects;
}

std::optional<RemoteObject> MemoryStore::object(const std::string& path) const {
    std::lock_guard lock(remote_->mutex);
    auto it = remote_->objects.find(path);
    if (it == remote_->objects.end()) return std::nullopt;
    return it->second;
}

// Not logged and never failed, but it still advances the shared write counter, so later opaque
// tags shift.
std::string MemoryStore::setObject(const std::string& path, ByteView data) {
    std::lock_guard lock(remote_->mutex);
    std::string etag = makeETag(data);
    remote_->objects[path] = RemoteObject{Bytes(data.begin(), data.end()), etag};
    return etag;
}

void MemoryStore::removeObject(const std::string& path) {
    std::lock_guard lock(remote_->mutex);
    remote_->objects.erase(path);
}

}  // namespace drovane::test
