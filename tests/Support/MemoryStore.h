#pragma once
// An in-memory RemoteStore for tests. It keeps the contract faithfully by default and can be told to break it (to
// exercise the probe), to issue Git-blob or opaque ETags, and to fail chosen calls. It records every call.
// Several MemoryStore objects may share one remote (two Macs syncing through one server), each with its own options
// and call log. Thread-safe.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Sync/RemoteStore.h"
#include "Sync/SyncError.h"

namespace drovane::test {

class MemoryStore : public RemoteStore {
public:
    enum class ETags {
        gitBlob,  // GitBlob::sha of the bytes, like the folder, Git and GitHub stores
        opaque,   // a fresh quoted tag per write that says nothing about the bytes, like S3 and WebDAV servers
    };
    enum class Method { get, put, list, remove };

    struct Options {
        ETags etags = ETags::gitBlob;
        bool enforcesCreateOnly = true;  // false: a create-only put overwrites an existing object
        bool enforcesIfMatch = true;     // false: a put with an If-Match writes whatever version is there
        std::string displayName = "Memory";
    };

    struct Call {
        Method method;
        std::string path;  // the prefix for list
        std::optional<std::string> ifMatch;
        bool operator==(const Call&) const = default;
    };

    // The objects of one remote, shareable between stores.
    struct Remote {
        std::mutex mutex;
        std::map<std::string, RemoteObject> objects;
        uint64_t writes = 0;
    };

    MemoryStore();
    explicit MemoryStore(Options options, std::shared_ptr<Remote> remote = nullptr);

    std::string displayName() const override { return options_.displayName; }
    std::optional<RemoteObject> get(const std::string& path) override;
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override;
    std::map<std::string, std::string> list(const std::string& prefix) override;
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override;

    // The remote this store works on, to make a second store over it.
    std::shared_ptr<Remote> remote() const { return remote_; }

    // Makes the nth call (1-based, counted in this store's log) of `method` throw `error` without touching the
    // remote. Several failures may be armed.
    void failCall(Method method, int nth, SyncError error);
    // Runs before every call with the call and its number among calls of its method; may throw to fail the call.
    void setBeforeCall(std::function<void(const Call&, int nth)> hook);

    std::vector<Call> calls() const;
    std::vector<Method> methods() const;
    int count(Method method) const;
    void resetCalls();

    // Direct access to the remote, not logged: what tests arrange and inspect behind the store's back.
    std::map<std::string, RemoteObject> objects() const;
    std::optional<RemoteObject> object(const std::string& path) const;
    // Stores `data` at `path` with a tag of this store's style, whatever is there; returns the tag.
    std::string setObject(const std::string& path, ByteView data);
    void removeObject(const std::string& path);

private:
    void begin(Method method, const std::string& path, const std::optional<std::string>& ifMatch);
    std::string makeETag(ByteView data);  // under the remote's lock

    Options options_;
    std::shared_ptr<Remote> remote_;
    mutable std::mutex logMutex_;
    std::vector<Call> calls_;
    std::map<std::pair<Method, int>, SyncError> failures_;
    std::function<void(const Call&, int)> beforeCall_;
};

}  // namespace drovane::test
