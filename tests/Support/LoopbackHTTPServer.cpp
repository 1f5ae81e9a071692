/*
 * Runs an HTTP server on the loopback interface that takes one request per connection. The
 * constructor binds a port the kernel picks and starts a serving thread. That thread polls the
 * listener and a wake pipe, accepts each connection and hands it to answer, either inline or on a
 * thread of its own. answer reads the head and the Content-Length body through a Channel (plain
 * socket or OpenSSL), records the request under mutex_, writes the handler's bytes, then counts
 * the answer and wakes waitForAnswers. The destructor signals the pipe and joins every thread
 * before closing descriptors.
 */
#include "LoopbackHTTPServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace drovane::test {

namespace {

std::string lowercased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips blanks and tabs from both ends and a trailing CR; a value made only of blanks becomes
// empty.
std::string trimmed(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// Any status not listed gets the reason phrase "Status", which the handler's raw answer never
// depends on.
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 207:
            return "Multi-Status";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 412:
            return "Precondition Failed";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// One accepted connection, spoken to in plain text or through TLS.
class Channel {
  public:
    // Without a TLS context, ssl_ stays null and every call below uses the plain socket.
    Channel(int fd, SSL_CTX* tls) : fd_(fd) {
        if (!tls) return;
        ssl_ = SSL_new(tls);
        if (ssl_) SSL_set_fd(ssl_, fd);
    }
    // The descriptor is not closed here; the lambda in serve closes it after answer returns.
    ~Channel() {
        if (ssl_) SSL_free(ssl_);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // False when a TLS client went away or refused the certificate.
    bool open() {
        // Waiting for the first bytes bounds the handshake, so a client that connects and never
        // speaks is dropped after 10 s instead of blocking SSL_accept.
        if (!ssl_) return fd_ >= 0;
        if (!waitForInput()) return false;
        return SSL_accept(ssl_) == 1;
    }

    // Up to `size` bytes; 0 at the end, after an error or when nothing came for 10 s.
    size_t receive(char* buffer, size_t size) {
        // OpenSSL may already hold decrypted bytes that poll cannot see on the socket, so pending
        // data skips the wait.
        if (!(ssl_ && SSL_pending(ssl_) > 0) && !waitForInput()) return 0;
        if (ssl_) {
            int count = SSL_read(ssl_, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30)));
            return count > 0 ? static_cast<size_t>(count) : 0;
        }
        ssize_t count = ::recv(fd_, buffer, size, 0);
        return count > 0 ? static_cast<size_t>(count) : 0;
    }

    // Writes what it can of `data`; 0 once the client hung up.
    size_t send(const char* data, size_t size) {
        if (ssl_) {
            // One record at a time, so that the count says how much went out before the client hung up.
            int count = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, 16384)));
            return count > 0 ? static_cast<size_t>(count) : 0;
        }
        // MSG_NOSIGNAL makes a write to a hung-up client fail instead of raising SIGPIPE.
        ssize_t count = ::send(fd_, data, size, MSG_NOSIGNAL);
        return count > 0 ? static_cast<size_t>(count) : 0;
    }

    // The end of the answer: the client reads to the end of the stream.
    void finish() {
        // The close_notify and then the FIN on the write side let a client that reads to the end
        // of the stream see the answer end.
        if (ssl_) SSL_shutdown(ssl_);
        ::shutdown(fd_, SHUT_WR);
    }

  private:
    bool waitForInput() {
        pollfd fd{fd_, POLLIN, 0};
        return ::poll(&fd, 1, 10000) > 0;
    }

    int fd_;
    SSL* ssl_ = nullptr;
};

// On failure the context is freed and OpenSSL's error queue cleared, so the thread's queue holds
// no stale error for later TLS calls.
SSL_CTX* makeServerContext(const TLSIdentity& identity) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) throw std::runtime_error("no TLS context");
    if (SSL_CTX_use_certificate_chain_file(context, identity.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, identity.privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        ERR_clear_error();
        throw std::runtime_error("the test certificate cannot be loaded");
    }
    return context;
}

}  // namespace

LoopbackHTTPServer::LoopbackHTTPServer(Handler handler, Serving serving, std::optional<TLSIdentity> tls)
    : handler_(std::move(handler)), serving_(serving) {
    if (tls) {
        tls_ = makeServerContext(*tls);
        // The signal is ignored process-wide because SSL_write goes through the socket without
        // MSG_NOSIGNAL.
        std::signal(SIGPIPE, SIG_IGN);
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads back the chosen port.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("cannot listen on the loopback interface");
    }
    port_ = ntohs(address.sin_port);
    int wake[2];
    // The pipe lets the destructor wake the serving thread out of its unbounded poll.
    if (::pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // Started last, once every field serve reads is set.
    thread_ = std::thread([this] { serve(); });
}

// Joining thread_ first means connectionThreads_ no longer grows while it is walked. With
// oneAtATime serving, this waits for any connection being answered.
LoopbackHTTPServer::~LoopbackHTTPServer() {
    char stop = 's';
    (void)!::write(wakeWrite_, &stop, 1);
    thread_.join();
    for (std::thread& connection : connectionThreads_) connection.join();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
    if (tls_) SSL_CTX_free(tls_);
}

std::string LoopbackHTTPServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LoopbackHTTPServer::Request> LoopbackHTTPServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// count is a total across all connections since construction, not a number of new answers.
bool LoopbackHTTPServer::waitForAnswers(size_t count) const {
    std::unique_lock lock(mutex_);
    return answered_.wait_for(lock, std::chrono::seconds(10), [&] { return answers_ >= count; });
}

std::string LoopbackHTTPServer::response(int status, const std::string& body,
                                         const std::vector<std::pair<std::string, std::string>>& headers) {
    // For example, response(404) gives "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection:
    // close\r\n\r\n".
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return out;
}

void LoopbackHTTPServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake pipe is checked before accepting, so a stop wins over connections still queued.
        if (fds[1].revents) return;
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        auto serveOne = [this, connection] {
            answer(connection);
            ::close(connection);
        };
        // In oneAtATime mode, the next accept waits until this answer is written.
        if (serving_ == Serving::concurrently)
            connectionThreads_.emplace_back(serveOne);
        else
            serveOne();
    }
}

void LoopbackHTTPServer::answer(int connection) {
    Channel channel(connection, tls_);
    if (!channel.open()) return;
    std::string data;
    char buffer[65536];
    auto readMore = [&] {
        size_t count = channel.receive(buffer, sizeof buffer);
        data.append(buffer, count);
        return count > 0;
    };
    size_t headEnd;
    // A client that closes before the blank line ends the head leaves no recorded request and no
    // counted answer.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!readMore()) return;

    Request request;
    size_t lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    size_t firstBlank = requestLine.find(' ');
    size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    request.method = requestLine.substr(0, firstBlank);
    // For "GET /a?b HTTP/1.1", method is "GET" and target is "/a?b"; a repeated header keeps its
    // last value.
    request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    size_t position = lineEnd + 2;
    while (position < headEnd) {
        size_t end = data.find("\r\n", position);
        std::string line = data.substr(position, end - position);
        size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[lowercased(line.substr(0, colon))] = trimmed(line.substr(colon + 1));
        position = end + 2;
    }
    size_t bodyLength = 0;
    if (auto length = request.header("content-length"); !length.empty()) bodyLength = std::stoul(length);
    // headEnd + 4 is the first body byte; bytes beyond Content-Length are ignored.
    while (data.size() < headEnd + 4 + bodyLength)
        if (!readMore()) return;
    request.body = data.substr(headEnd + 4, bodyLength);

    size_t index;
    {
        // The index is kept because concurrent connections may append more requests before
        // answerBytesSent is filled in.
        std::lock_guard lock(mutex_);
        index = requests_.size();
        requests_.push_back(request);
    }
    // The handler runs outside the lock, so concurrent handlers do not wait on each other and may
    // call requests().
    std::string reply = handler_(request);
    size_t sent = 0;
    while (sent < reply.size()) {
        size_t count = channel.send(reply.data() + sent, reply.size() - sent);
        if (count == 0) break;  // the client hung up (for example after refusing an oversized body)
        sent += count;
    }
    // Finishing before counting means waitForAnswers only returns once the end of the stream has
    // been sent.
    channel.finish();
    {
        std::lock_guard lock(mutex_);
        requests_[index].answerBytesSent = sent;
        ++answers_;
    }
    answered_.notify_all();
}

// Binds port 0 without listening, reads back the chosen port and releases it.
int freeLoopbackPort() {
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port on the loopback interface");
    ::close(probe);
    return ntohs(address.sin_port);
}

// A refused or failed blocking connect gives false.
bool acceptsConnections(int port) {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

}  // namespace drovane::test
