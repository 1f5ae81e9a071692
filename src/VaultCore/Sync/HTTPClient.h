#pragma once
// The one HTTP(S) road of the web stores (GitHub, S3, WebDAV) and of the updater, over libcurl.
//
//   HTTPRequest request{"PUT", url};
//   request.headers = {{"Content-Type", "application/octet-stream"}, {"If-None-Match", "*"}};
//   request.body = data;
//   auto [body, response] = HTTPClient(SyncNetwork::session(), "webdav").send(request);
//   if (response.status == 412) ...
//
// The transport gives status codes no meaning: every status is a normal result and the caller decides what it
// means. Redirects are never followed (the 3xx answer itself is the result), response bodies are capped at 64 MiB
// (or handed piece by piece to a sink that sets its own limit), only http and https are spoken, no cookies and no
// cache. It adds no header of its own beyond what HTTP needs to frame the request (Host, Content-Length): the
// caller builds the whole request. Every failure is a SyncError.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Bytes.h"

namespace drovane {

// The process-wide session every web store sends on: shared connections, DNS and TLS sessions. The updater keeps a
// session of its own. Thread-safe.
class HTTPSession {
  public:
    // Settings that tests use to reach a local stand-in for a server whose name is fixed. The program sets none.
    struct Options {
        // A PEM file of certificates to trust instead of the system's (a test's own certificate authority).
        std::string caFile;
        // libcurl connect-to entries "HOST:PORT:CONNECT-HOST:CONNECT-PORT": a request for HOST:PORT connects to the
        // other address, while the Host header and the certificate check still use HOST.
        std::vector<std::string> connectTo;
    };

    explicit HTTPSession(Options options = {});
    ~HTTPSession();
    HTTPSession(const HTTPSession&) = delete;
    HTTPSession& operator=(const HTTPSession&) = delete;

    // A whole transfer (connect, send, read the body) may take at most this long, unless the request says otherwise.
    static constexpr double resourceTimeoutSeconds = 180;

    const Options& options() const { return options_; }

    struct Shared;
    Shared& shared() const { return *shared_; }

  private:
    Options options_;
    std::unique_ptr<Shared> shared_;
};

struct HTTPRequest {
    std::string method;  // "GET", "HEAD", "PUT", "PROPFIND", ...
    std::string url;     // absolute http or https address
    std::vector<std::pair<std::string, std::string>> headers;
    Bytes body;  // sent as is (with its Content-Length) when non-empty, and always for PUT and POST
    // Seconds a request may sit without any data moving before it fails (and the limit for connecting).
    double timeout = 30;
    // Seconds the whole transfer may take; 0 sets no limit (a large download on a slow line), leaving `timeout`.
    double totalTimeout = HTTPSession::resourceTimeoutSeconds;
};

struct HTTPResponse {
    int status = 0;
    // The headers of the final response in the order received, names as sent by the server.
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header with this name (compared without case), surrounding blanks trimmed.
    std::optional<std::string> header(std::string_view name) const;
};

namespace SyncNetwork {
// Created once on first use (also when several threads reach it at once) and kept until the process ends.
HTTPSession& session();
}  // namespace SyncNetwork

// Takes a response body piece by piece as it arrives, for bodies too large to hold in memory. An exception thrown
// from either member stops the transfer at once; HTTPClient::send then throws it.
class HTTPBodySink {
  public:
    virtual ~HTTPBodySink() = default;
    // The final answer's status and headers, before any byte of its body (called for every answer, also one
    // without a body).
    virtual void begin(const HTTPResponse& response) = 0;
    // The next piece of the body.
    virtual void write(ByteView piece) = 0;
};

class HTTPClient {
  public:
    // Largest response body accepted, in bytes (64 MiB).
    static constexpr uint64_t maximumBodySize = 64ull * 1024 * 1024;

    // `category` names the owner in the log ("github", "s3", "webdav", "update").
    HTTPClient(HTTPSession& session, std::string category);

    // Sends one request and returns the whole body with the response. Throws only SyncError:
    //   remote(status, "response too large") when the declared length (not for HEAD, which reads no body) or the
    //   body exceeds maximumBodySize;
    //   network(description) for any failure to connect, send or read (refused, time-out, TLS, reset);
    //   network("not an HTTP response") when the peer does not answer in HTTP.
    // Logs "METHOD /decoded/path → status" (never the query, headers or body, so credentials stay out of the log).
    // The header lines, and every copy curl makes of them, are wiped before their memory is given back; the
    // request's own strings are the caller's to wipe.
    // Any number of sends may run at once from any threads.
    std::pair<Bytes, HTTPResponse> send(const HTTPRequest& request) const;

    // The same, handing the body to `sink` instead of collecting it: no size cap (the sink sets its own). Throws
    // what the sink throws, else SyncError as above.
    HTTPResponse send(const HTTPRequest& request, HTTPBodySink& sink) const;

    // Percent-encodes a "/"-separated path for a URL: empty pieces are dropped (no leading, trailing or doubled
    // "/"), each piece keeps letters, digits and -._~!$&'()*+,=:@ and every other byte becomes %XX (upper case).
    static std::string encodePath(std::string_view path);

    // encodePath for a store path, after refusing paths that a server or URL parser would read as something else:
    // a "." or ".." piece, a NUL or a backslash. Throws SyncError::remote(0, "…is not a valid store path").
    static std::string encodeStorePath(std::string_view path);

    // Accepts https with any host, and plain http only to localhost, 127.0.0.1 or ::1 (scheme and host compared
    // without case). Otherwise throws SyncError::remote(0, …) with "The address is not a valid URL." when the
    // address has no scheme or host, or the https-only message.
    static void requireSecure(std::string_view url);

    const std::string& category() const { return category_; }

  private:
    HTTPSession* session_;
    std::string category_;
};

// The library's log: one line on standard error, "drovane[category] message". Never give it secrets.
namespace SyncLog {
enum class Level { info, error };
void write(Level level, std::string_view category, std::string_view message);
}  // namespace SyncLog

}  // namespace drovane
