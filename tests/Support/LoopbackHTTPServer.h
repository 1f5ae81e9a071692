#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (a free port) for transport and store tests that need answers no real server
// gives on demand: redirects, oversized or chunked bodies, missing headers. Each connection carries one request; the
// handler returns the raw bytes of the answer (status line, headers, body), which are written as they are before
// the connection is closed. Every request is recorded, with how much of its answer the client took. Connections
// are served one at a time, or each on a thread of its own when asked (the handler must then be thread-safe).
// Given a certificate it speaks HTTPS instead (OpenSSL); SIGPIPE is then ignored in the whole test program, since
// OpenSSL writes to a client that hung up without asking the socket to spare the signal. Stopped (and its threads
// joined) when the object goes.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestCertificate.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace drovane::test {

class LoopbackHTTPServer {
  public:
    struct Request {
        std::string method;
        std::string target;                          // as on the request line: path and query, still encoded
        std::map<std::string, std::string> headers;  // names lower-cased
        std::string body;
        // Bytes of the answer written before the client hung up (all of it when it read to the end); counted once
        // the answer is over (see waitForAnswers).
        size_t answerBytesSent = 0;

        std::string header(const std::string& lowerCaseName) const {
            auto found = headers.find(lowerCaseName);
            return found == headers.end() ? std::string() : found->second;
        }
    };
    using Handler = std::function<std::string(const Request&)>;

    enum class Serving { oneAtATime, concurrently };

    explicit LoopbackHTTPServer(Handler handler, Serving serving = Serving::oneAtATime,
                                std::optional<TLSIdentity> tls = std::nullopt);
    ~LoopbackHTTPServer();
    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (https with a certificate) followed by `path`.
    std::string url(const std::string& path = "/") const;
    std::vector<Request> requests() const;
    // Waits until `count` answers in all have been written to their end or cut off by the client, so that their
    // answerBytesSent are known; false when that has not happened within 10 s.
    bool waitForAnswers(size_t count) const;

    // A complete answer with a Content-Length and "Connection: close".
    static std::string response(int status, const std::string& body = "",
                                const std::vector<std::pair<std::string, std::string>>& headers = {});

  private:
    void serve();
    void answer(int connection);

    Handler handler_;
    Serving serving_;
    SSL_CTX* tls_ = nullptr;
    int listener_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable answered_;
    std::vector<Request> requests_;
    size_t answers_ = 0;
    std::vector<std::thread> connectionThreads_;  // only touched by the serving thread, then by the destructor
    std::thread thread_;
};

// A port on 127.0.0.1 nothing listens on right now, for a server the test starts itself or for a connection that
// must be refused. Another process may take it meanwhile. Throws std::runtime_error when no port can be had.
int freeLoopbackPort();
// Whether something on 127.0.0.1 accepts a connection at `port` right now.
bool acceptsConnections(int port);

}  // namespace drovane::test
