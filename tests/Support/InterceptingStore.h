#pragma once
// A RemoteStore that hands every call to another store, running a hook first: how a test makes something happen at
// an exact point of a sync (another computer commits just before this one's manifest write, the user saves an
// item while it is being downloaded). An optional second hook runs after a call the inner store carried out, and may
// throw to lose its answer (the write took effect, the caller sees an error). intercept() keeps a batching store batching, so the engine meets the same
// kind of store it would without the hook. Header-only, so that any test executable can use it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Sync/RemoteStore.h"

namespace drovane::test {

struct InterceptedCall {
    enum class Method { get, put, list, remove };
    Method method;
    std::string path;                        // the prefix for list
    ByteView data = {};                      // what a put sends; after a get, what it returned
    std::optional<std::string> ifMatch = {};  // of a put or remove
};

using InterceptHook = std::function<void(const InterceptedCall&)>;

template <class Base>
class InterceptingStore : public Base {
  public:
    InterceptingStore(std::shared_ptr<RemoteStore> inner, InterceptHook hook, InterceptHook after = {})
        : inner_(std::move(inner)), hook_(std::move(hook)), after_(std::move(after)) {}

    std::string displayName() const override { return inner_->displayName(); }
    std::optional<RemoteObject> get(const std::string& path) override {
        hook_({InterceptedCall::Method::get, path});
        auto object = inner_->get(path);
        done({InterceptedCall::Method::get, path, object ? ByteView(object->data) : ByteView()});
        return object;
    }
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override {
        hook_({InterceptedCall::Method::put, path, data, ifMatch});
        std::string etag = inner_->put(path, data, ifMatch);
        done({InterceptedCall::Method::put, path, data, ifMatch});
        return etag;
    }
    std::map<std::string, std::string> list(const std::string& prefix) override {
        hook_({InterceptedCall::Method::list, prefix});
        auto listing = inner_->list(prefix);
        done({InterceptedCall::Method::list, prefix});
        return listing;
    }
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override {
        hook_({InterceptedCall::Method::remove, path, {}, ifMatch});
        inner_->remove(path, ifMatch);
        done({InterceptedCall::Method::remove, path, {}, ifMatch});
    }
    ProbeResult probeConditionalWrites() override { return inner_->probeConditionalWrites(); }

  protected:
    void done(const InterceptedCall& call) {
        if (after_) after_(call);
    }
    std::shared_ptr<RemoteStore> inner_;
    InterceptHook hook_;
    InterceptHook after_;
};

class InterceptingBatchingStore : public InterceptingStore<BatchingRemoteStore> {
  public:
    using InterceptingStore::InterceptingStore;

  protected:
    void runBatch(const std::function<void()>& body) override {
        static_cast<BatchingRemoteStore&>(*inner_).withBatch(body);
    }
};

// `inner` behind `hook` (and `after`); batching when `inner` is.
inline std::shared_ptr<RemoteStore> intercept(std::shared_ptr<RemoteStore> inner, InterceptHook hook,
                                              InterceptHook after = {}) {
    if (dynamic_cast<BatchingRemoteStore*>(inner.get()))
        return std::make_shared<InterceptingBatchingStore>(std::move(inner), std::move(hook), std::move(after));
    return std::make_shared<InterceptingStore<RemoteStore>>(std::move(inner), std::move(hook), std::move(after));
}

}  // namespace drovane::test
