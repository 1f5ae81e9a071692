#pragma once
// A RemoteStore over a bucket of any S3-compatible object storage. Each store path is the object key
// config.prefix + path, addressed path-style (endpoint path, "/bucket", "/key"), listed with ListObjectsV2 and
// signed with SigV4 over the shared HTTP transport. ETags are the server's, kept exactly as sent (quotes included).
//
// Compare-and-swap rests on the server: put sends "If-Match" with the expected ETag, or "If-None-Match: *" to
// create only, and maps 409 and 412 (and a vanished object under If-Match) to SyncError::conflict(path). A
// conditional remove reads the object first and then deletes with "If-Match" set to the ETag it checked, so a server
// that honours it makes the check atomic. Whether a server really honours these headers is what
// probeConditionalWrites() finds out.
//
// Servers that differ from S3 in two ways are met where they differ (Ceph RGW): one that compares If-Match only
// with the unquoted ETag makes the store send it unquoted from then on (it learns this from a 412 while the
// object still carries the tag sent), and a 500 to a conditional write is a lost race unless the object now holds
// exactly the bytes written.
//
// Any number of calls may run at once from any threads. The secret key is used only to
// sign and is never logged or part of an error.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Model/Timestamp.h"
#include "Sync/HTTPClient.h"
#include "Sync/RemoteStore.h"
#include "Sync/S3Config.h"
#include "Sync/SigV4.h"
#include "Sync/SyncError.h"
#include "URL.h"

namespace drovane {

class S3Store : public RemoteStore {
  public:
    using Clock = std::function<Timestamp()>;  // callable from any thread
    using Query = std::vector<std::pair<std::string, std::string>>;

    // Throws SyncError::notConfigured when the endpoint is not an address or the bucket, access key ID or secret
    // key is empty, and HTTPClient::requireSecure's error when the endpoint is neither https nor loopback http.
    S3Store(S3Config config, std::string_view secretKey, HTTPSession& session = SyncNetwork::session(),
            Clock now = drovane::now);

    const S3Config& config() const { return config_; }

    // "S3 " followed by the bucket name.
    std::string displayName() const override;
    // A 404 of any kind (a missing bucket included) reads as absent.
    std::optional<RemoteObject> get(const std::string& path) override;
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override;
    // The objects directly below the prefix (keys at deeper levels are left out), over as many pages as the server
    // gives. A listing that repeats a continuation token or runs past maximumListPages fails with SyncError::remote.
    std::map<std::string, std::string> list(const std::string& prefix) override;
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override;

    // Checks that the bucket can be listed with these credentials: SyncError::notFound("bucket " + bucket) for a
    // missing bucket, SyncError::unauthorized for refused credentials.
    void verify();

    // The address of one request: the endpoint's path without its trailing "/", then "/" and the bucket, then "/"
    // and the key's "/"-separated pieces (empty ones kept), each piece with every byte but A-Z a-z 0-9 - . _ ~
    // escaped; the query pairs in order with the same escaping ("/" too). An empty key addresses the bucket.
    std::string requestURL(const std::string& key, const Query& query = {}) const;

    // A sane bound on the pages of one listing: at the usual 1,000 keys a page, ten million objects.
    static constexpr int maximumListPages = 10000;

    static constexpr const char* noETagMessage =
        "This server does not return ETags, which Drovane needs to sync safely.";
    // The text of SyncError::remote(412, ...) from put() when the bucket refuses a write conditional on the ETag its
    // object still carries, in either form.
    static constexpr const char* refusesConditionalWritesMessage =
        "The bucket refused to replace an object although it still held the version named, as it refuses every such "
        "write: it cannot keep two computers from overwriting each other. Ceph's object gateway does this when "
        "versioning is switched on for the bucket. Switch versioning off for the bucket, or move the vault to a bucket "
        "without it, then sync again.";

  private:
    // `escapedKey` as escapedKeyOf gives it; "" addresses the bucket.
    std::pair<Bytes, HTTPResponse> send(const std::string& method, const std::string& escapedKey, const Query& query,
                                        const std::map<std::string, std::string>& headers, ByteView body) const;
    SyncError fail(const HTTPResponse& response, ByteView body, const std::string& path) const;
    // The object key of a store path with its pieces escaped for the address; a "." or ".." piece is refused with
    // SyncError::remote(0, "<path> is not a valid store path").
    std::string escapedKeyOf(const std::string& path) const;
    // requestURL for a key already escaped.
    std::string addressOf(const std::string& escapedKey, const Query& query) const;

    // `etag` as If-Match sends it: without its quotes once the server has shown it wants them so.
    std::string ifMatchValue(const std::string& etag) const;
    // Whether the object at `path` carries `etag` now; false when it is gone or cannot be read.
    bool holdsETag(const std::string& path, const std::string& etag);

    S3Config config_;
    std::atomic<bool> unquotedIfMatch_{false};
    URL endpoint_;
    SigV4::Credentials credentials_;
    HTTPClient http_;
    Clock now_;
};

}  // namespace drovane
