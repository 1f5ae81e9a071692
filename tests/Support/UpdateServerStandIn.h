#pragma once
// A stand-in for the update server: HTTPS on 127.0.0.1 with a certificate of its own, reached under the real
// server's name (UpdateFeed::allowedHost) through libcurl's connect-to override, so the updater's address checks
// run unchanged and nothing reaches the network. It also answers for `otherHost`, a name the updater must never
// follow a redirect to: a client that did would get a good answer there, so following shows as success.
//
// Releases are signed with a test key; the updater under test is given publicKey(). Answers are set per host and
// path (the query ignored); anything not set is 404. Connections are served concurrently.
//
//     UpdateServerStandIn server;
//     auto release = server.makeRelease("2.0");
//     server.serveFeed(release);
//     server.serveArchive(release);
//     UpdateConnection connection(server.network());

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Bytes.h"
#include "Support/LoopbackHTTPServer.h"
#include "Support/TempDir.h"
#include "Sync/HTTPClient.h"

namespace drovane::test {

// An Ed25519 key pair for signing test releases.
struct SigningKey {
    Bytes publicKey;
    Bytes secretKey;

    static SigningKey generate();
    std::string publicKeyBase64() const;
    std::string signBase64(ByteView data) const;
};

class UpdateServerStandIn {
  public:
    static constexpr std::string_view otherHost = "elsewhere.example";

    struct Release {
        std::string version;
        Bytes archive;
        std::string url;        // https://<allowedHost>/download/Drovane-<version>.tar.xz
        int64_t size = 0;       // what the feed declares; the archive's size unless changed
        std::string sha256;     // likewise
        std::string signature;  // likewise

        std::string path() const;  // the URL's path
        std::string feedJSON() const;
    };

    UpdateServerStandIn();

    // The session settings that reach this server: its certificate as the only trusted one, and connect-to entries
    // for port 443 of allowedHost and otherHost.
    HTTPSession::Options network() const;
    std::string publicKey() const { return key_.publicKeyBase64(); }
    const SigningKey& key() const { return key_; }

    // A release of `size` bytes of varied content, signed with this server's key.
    Release makeRelease(const std::string& version, size_t size = 4096) const;
    // A release of exactly `archive`, signed with this server's key.
    Release makeRelease(const std::string& version, Bytes archive) const;

    // Sets the whole raw answer (status line, headers, body) for GET requests of `path` on `host`.
    void answer(const std::string& path, std::string rawAnswer, std::string_view host = allowedHost());
    // The feed answers 200 with the release's JSON.
    void serveFeed(const Release& release);
    // The release's URL answers 200 with its archive.
    void serveArchive(const Release& release);
    // Forgets every answer and every recorded request, once the answers under way are over.
    void reset();

    // The requests since the last reset, in order.
    std::vector<LoopbackHTTPServer::Request> requests() const;
    // Waits until the answers to the requests made since the last reset are over (see LoopbackHTTPServer).
    bool waitForAnswers() const;
    // How many requests named `host` in their Host header (port and case ignored).
    size_t requestsTo(std::string_view host) const;

    static std::string_view allowedHost();

  private:
    std::string handle(const LoopbackHTTPServer::Request& request);

    TempDir folder_;
    TLSIdentity identity_;
    SigningKey key_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;  // "host path" → raw answer
    size_t firstRequest_ = 0;                     // requests before it were made before the last reset
    LoopbackHTTPServer server_;                   // last: stopped before the answers go
};

}  // namespace drovane::test
