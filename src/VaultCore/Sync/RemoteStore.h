#pragma once
// The one contract through which the sync engine reaches a remote copy of a vault: a flat map from paths to whole
// objects, each with an opaque ETag, where every write and every conditional delete is a compare-and-swap on that
// tag. Paths are relative, "/"-separated, case-sensitive (see RemotePaths).
//
// All calls block until done and may be made from any thread; a store must tolerate that. Every failure is thrown as
// a SyncError, and a lost race is always SyncError::conflict(path) with the caller's path, never another case.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Bytes.h"

namespace drovane {

// One object as read: its whole content and the ETag of exactly these bytes.
struct RemoteObject {
    Bytes data;
    std::string etag;

    bool operator==(const RemoteObject&) const = default;
};

// The outcome of the conditional-write probe.
struct ProbeResult {
    enum class Kind { notEnforced, enforced };

    static ProbeResult notEnforced(std::string reason) { return {Kind::notEnforced, std::move(reason)}; }
    static ProbeResult enforced() { return {Kind::enforced, {}}; }

    Kind kind = Kind::enforced;
    std::string reason;  // notEnforced only: which stale write the store accepted

    bool operator==(const ProbeResult&) const = default;
};

class RemoteStore {
public:
    virtual ~RemoteStore() = default;

    // A short name of the store for the user's eyes. Never fails.
    virtual std::string displayName() const = 0;

    // The object at `path`, or nullopt when none is there (absence is never an error).
    virtual std::optional<RemoteObject> get(const std::string& path) = 0;

    // Writes the whole content and returns the ETag of the written bytes. `ifMatch` nullopt: create only, fails when
    // an object is there. `ifMatch` given: replace only that version, fails when the object is missing or has another
    // ETag. A failed precondition writes nothing and throws SyncError::conflict(path). Intermediate containers
    // (folders, collections) are created as needed.
    virtual std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) = 0;

    // Every object directly below `prefix` (one level; containers are not listed), keyed by its full path (prefix +
    // name), mapped to its ETag. A prefix under which nothing exists gives an empty map.
    virtual std::map<std::string, std::string> list(const std::string& prefix) = 0;

    // Removes the object (the contract's `delete`; a C++ keyword). `ifMatch` nullopt: unconditional. `ifMatch`
    // given: only when the current ETag equals it, else SyncError::conflict(path) and nothing is removed. Removing
    // an object that is not there succeeds either way.
    virtual void remove(const std::string& path, const std::optional<std::string>& ifMatch) = 0;

    // Whether the store enforces the preconditions of put. Defaults to defaultProbe(); a store that needs framing
    // (a batch) overrides it and calls defaultProbe() inside.
    virtual ProbeResult probeConditionalWrites() { return defaultProbe(); }

    // Writes a throw-away object "items/.probe-<uuid>" four times with preconditions that must fail or succeed,
    // removes it again, and reports what the store did. Uses only put and remove; store errors pass through.
    ProbeResult defaultProbe();

    // The two reasons of a notEnforced probe, and the If-Match value of its stale write, which no store issues.
    static constexpr const char* createOnlyOverwroteReason = "create-only overwrote an existing object";
    static constexpr const char* wrongETagAcceptedReason = "a write with a wrong ETag was accepted";
    static constexpr const char* wrongETag = "drovane-wrong-etag";
};

// A store whose writes reach the remote in batches (the Git store). Batches of one store run one after another,
// first come first served; the store brings its view of the remote up to date before the body starts, the body's
// reads and writes through the same store work on that view, and the writes are published together after the body
// returns. A failed update throws and the body does not run; a failing body drops the batch's writes and its error
// is rethrown; a failed publish throws and the body's result is lost. Store calls outside a batch form their own.
class BatchingRemoteStore : public RemoteStore {
public:
    // Runs `body` exactly once as one batch and returns its result. The body must not be kept after the call.
    template <class Body>
    std::invoke_result_t<Body&> withBatch(Body&& body) {
        using Result = std::invoke_result_t<Body&>;
        if constexpr (std::is_void_v<Result>) {
            runBatch([&] { body(); });
        } else {
            std::optional<Result> result;
            runBatch([&] { result.emplace(body()); });
            return std::move(*result);
        }
    }

protected:
    // The batch itself, for a body whose result the caller keeps: runs `body` once with the semantics above.
    virtual void runBatch(const std::function<void()>& body) = 0;
};

}  // namespace drovane
