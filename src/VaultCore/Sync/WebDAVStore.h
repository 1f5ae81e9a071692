#pragma once
// A RemoteStore in a folder (collection) of a WebDAV server. Objects are files below the base folder, written with
// PUT under "If-Match" (replace exactly that version) or "If-None-Match: *" (create only), listed with PROPFIND
// Depth 1, removed with DELETE; missing parent collections are made with MKCOL. Every request carries HTTP Basic
// credentials and "User-Agent: Drovane"; plain http is accepted only for the loopback host.
//
// ETags are the server's, reported in their strong form: a server that marks a tag weak for a moment after a write
// (stock Apache does for a second, W/"…") reports the same tag without "W/" a moment later, so the store always
// drops the marker, and the tag that put returned, get returns and list shows stays one string. Because such a
// server refuses every If-Match while its tag is weak, a conditional write or removal answered 412 looks at the
// current tag: when it is still the caller's version, only in weak form, the store waits until the server
// calls it strong (about a second) and tries once more, the server checking the precondition again.
//
// Stock Apache (mod_dav_fs) checks a precondition and then writes, in two steps: two writes over one version can
// both succeed. So when the server offers WebDAV locks (class 2 in its OPTIONS answer, asked once per store at the
// first conditional write), every conditional write and removal runs under an exclusive write lock on its path:
// LOCK (waiting up to lockPatience while another client holds one), the request with the lock token, UNLOCK. Locks
// are short (lockTimeout) and refreshed while the request under them runs, so that a device that dies holding one
// blocks the path only briefly. A lock still held elsewhere after lockPatience is SyncError::busy(path): the sync
// waits for that device and tries again soon. A lock on a path that does not exist yet shows in listings as
// an entry without ETag; the listing takes the tag from the object's headers when the write has finished and otherwise
// leaves the entry out. The probe reports a server without locks
// as not enforcing conditional writes.
//
// Thread-safe; any number of calls may run at once from any threads.

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Sync/HTTPClient.h"
#include "Sync/RemoteStore.h"
#include "Sync/SyncError.h"

namespace drovane {

class WebDAVStore : public RemoteStore {
  public:
    // Throws HTTPClient::requireSecure's SyncError for an address that is not https (or http to the loopback
    // host). The user name and password may be empty; the password is never logged.
    WebDAVStore(std::string baseURL, std::string username, std::string password,
                HTTPSession& session = SyncNetwork::session());
    ~WebDAVStore() override;

    const std::string& baseURL() const { return baseURL_; }

    // "WebDAV " and the base address's host (the whole address when it has none).
    std::string displayName() const override;
    std::optional<RemoteObject> get(const std::string& path) override;
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override;
    std::map<std::string, std::string> list(const std::string& prefix) override;
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override;
    // The default probe; a server that passes it but offers no write locks is reported with noWriteLocksReason.
    ProbeResult probeConditionalWrites() override;

    // Checks that the base folder exists and creates it (one level) when it does not. Refused credentials give
    // SyncError::unauthorized; a missing folder above the base gives SyncError::notFound("").
    void verify();

    static constexpr const char* noWriteLocksReason =
        "the server offers no WebDAV write locks, so two devices writing at once could both succeed";
    // How long a conditional write waits for another client's write lock on its path.
    static constexpr std::chrono::milliseconds lockPatience{5000};
    // The timeout asked for a write lock, and how often a lock is refreshed while its request runs.
    static constexpr std::chrono::seconds lockTimeout{15};
    static constexpr std::chrono::seconds lockRefreshInterval{lockTimeout / 3};

    // The message of a server that gives no ETag on a read, a write or in a listing.
    static constexpr const char* noETagsMessage =
        "This server does not return ETags, which Drovane needs to sync safely. Pick a different server or another "
        "sync method.";

  private:
    struct Answer {
        Bytes body;
        HTTPResponse response;
    };
    // Sends `method` for a store path ("" is the base folder, a trailing "/" a folder) with the credentials.
    Answer send(const std::string& method, const std::string& path, Bytes body = {},
                std::vector<std::pair<std::string, std::string>> headers = {}) const;
    std::string address(const std::string& path) const;
    SyncError fail(int status, const std::string& path) const;
    void makeParents(const std::string& path) const;
    // put and remove themselves, with `lockCondition` as the If header when not empty.
    std::string write(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch,
                      const std::string& lockCondition);
    void erase(const std::string& path, const std::optional<std::string>& ifMatch, const std::string& lockCondition);
    enum class Holding { missing, another, theVersion };
    // After a 412 to a request conditioned on `ifMatch`: whether the server holds that version (waiting while it
    // reports the version's tag only in weak form), another one, or nothing.
    Holding settle(const std::string& path, const std::string& ifMatch) const;

    // Whether the server offers WebDAV write locks; asked once.
    bool offersLocks() const;
    // Runs `write` (given the If header's value, empty without a lock) under an exclusive write lock on `path`
    // when the server offers locks; makes missing parent collections for the lock.
    template <class Write>
    auto underLock(const std::string& path, Write&& write);
    std::string lock(const std::string& path);
    void unlock(const std::string& path, const std::string& token) const;
    // Asks for another lockTimeout of the lock; a failure is left to the request under it, whose lock condition
    // then no longer holds.
    void refresh(const std::string& path, const std::string& token) const;

    std::string baseURL_;
    std::string username_;
    std::string password_;
    HTTPClient http_;
    mutable std::once_flag askedForLocks_;
    mutable bool offersLocks_ = false;
};

}  // namespace drovane
