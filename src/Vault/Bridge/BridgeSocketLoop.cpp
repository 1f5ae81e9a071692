#include "Bridge/BridgeSocketLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <system_error>

#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"
#include "VaultError.h"

namespace drovane {

namespace {

constexpr size_t readChunk = 65536;
// Sent when a reply cannot be encoded, so that the peer still gets one reply per request.
constexpr std::string_view unencodableReply = "{}";

}  // namespace

struct BridgeSocketLoop::Connection {
    ConnectionID id;
    FileDescriptor fd;  // closed when the connection ends; the record lives on while requests are outstanding
    NativeMessageFraming::Decoder decoder;
    std::deque<std::optional<BridgeRequest>> waiting;  // read, not yet handed out; nullopt for an unreadable frame
    bool handedOut = false;                            // a request is with the sink and its reply has not come
    std::deque<Bytes> output;                          // whole reply frames; the first may be partly written
    size_t writtenOfFirst = 0;
    size_t unsentBytes = 0;
    bool writeFailed = false;  // the peer no longer takes replies; later ones are dropped

    bool isOpen() const { return fd.isOpen(); }
    bool isFinished() const { return !isOpen() && !handedOut && waiting.empty(); }

    void dropOutput() {
        for (Bytes& frame : output) wipe(frame);  // a reply may carry a credential
        output.clear();
        writtenOfFirst = 0;
        unsentBytes = 0;
    }
};

BridgeSocketLoop::BridgeSocketLoop(int listeningFD, std::shared_ptr<const BridgePeerCheck> peerCheck, RequestSink sink,
                                   size_t outputLimit)
    : listener_(listeningFD),
      wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      peerCheck_(std::move(peerCheck)),
      sink_(std::move(sink)),
      outputLimit_(outputLimit) {
    if (!wakeup_.isOpen()) throw std::system_error(errno, std::generic_category(), "eventfd");
    thread_ = std::thread([this] { run(); });
}

BridgeSocketLoop::~BridgeSocketLoop() { stop(); }

void BridgeSocketLoop::reply(ConnectionID connection, std::optional<BridgeResponse> response) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        deliveries_.push_back({connection, std::move(response)});
    }
    wake();
}

void BridgeSocketLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    for (auto& [id, connection] : connections_) connection->dropOutput();
    connections_.clear();
    listener_.reset();
}

void BridgeSocketLoop::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeup_.get(), &one, sizeof one);  // only fails when already due
}

void BridgeSocketLoop::run() {
    std::vector<pollfd> polled;
    std::vector<Connection*> polledConnections;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        polled.assign({{wakeup_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}});
        polledConnections.clear();
        for (auto& [id, connection] : connections_) {
            if (!connection->isOpen()) continue;
            // Input waits while earlier requests wait for their turn; hang-ups and errors are reported regardless.
            const short events = static_cast<short>((connection->waiting.empty() ? POLLIN : 0) |
                                                    (connection->output.empty() ? 0 : POLLOUT));
            polled.push_back({connection->fd.get(), events, 0});
            polledConnections.push_back(connection.get());
        }
        if (::poll(polled.data(), polled.size(), -1) < 0) continue;  // EINTR

        if (polled[0].revents) {
            uint64_t count;
            [[maybe_unused]] ssize_t ignored = ::read(wakeup_.get(), &count, sizeof count);
            takeDeliveries();
        }
        if (polled[1].revents & POLLIN) acceptWaiting();
        for (size_t i = 0; i < polledConnections.size(); ++i) {
            Connection& connection = *polledConnections[i];
            const short events = polled[i + 2].revents;
            if (connection.isOpen() && (events & POLLOUT)) flush(connection);
            if (connection.isOpen() && (events & (POLLIN | POLLHUP | POLLERR))) readFrom(connection);
        }
        std::erase_if(connections_, [](const auto& entry) { return entry.second->isFinished(); });
    }
}

void BridgeSocketLoop::takeDeliveries() {
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(mutex_);
        deliveries.swap(deliveries_);
    }
    for (Delivery& delivery : deliveries) {
        auto found = connections_.find(delivery.connection);
        if (found == connections_.end() || !found->second->handedOut) continue;
        Connection& connection = *found->second;
        connection.handedOut = false;
        std::optional<Bytes> payload = delivery.response ? delivery.response->encode() : std::nullopt;
        send(connection, NativeMessageFraming::frame(payload ? ByteView(*payload) : asBytes(unencodableReply)));
        if (payload) wipe(*payload);
        handOutNext(connection);
    }
}

void BridgeSocketLoop::acceptWaiting() {
    while (auto accepted = UnixSocket::acceptPending(listener_.get())) {
        auto connection = std::make_unique<Connection>();
        connection->fd.reset(*accepted);  // a refused peer is closed without a word when `connection` goes
        const int fd = connection->fd.get();
        if (!peerCheck_->accepts(fd)) continue;
        if (int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) continue;
        connection->id = ++lastID_;
        connections_.emplace(connection->id, std::move(connection));
    }
}

void BridgeSocketLoop::readFrom(Connection& connection) {
    Bytes buffer(readChunk);
    const ssize_t count = ::read(connection.fd.get(), buffer.data(), buffer.size());
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (count <= 0) return close(connection);
    connection.decoder.append(ByteView(buffer.data(), static_cast<size_t>(count)));
    wipe(buffer);
    for (;;) {
        std::optional<Bytes> frame;
        try {
            frame = connection.decoder.next();
        } catch (const VaultError&) {
            close(connection);  // a frame over 1 MiB: the stream cannot be trusted; earlier frames still count
            break;
        }
        if (!frame) break;
        connection.waiting.push_back(BridgeRequest::decode(*frame));
        wipe(*frame);
    }
    handOutNext(connection);
}

void BridgeSocketLoop::handOutNext(Connection& connection) {
    while (!connection.handedOut && !connection.waiting.empty()) {
        std::optional<BridgeRequest> request = std::move(connection.waiting.front());
        connection.waiting.pop_front();
        if (!request) {
            send(connection, NativeMessageFraming::frame(*BridgeResponse::badRequest().encode()));
            continue;
        }
        connection.handedOut = true;
        sink_(connection.id, std::move(*request));
    }
}

void BridgeSocketLoop::send(Connection& connection, Bytes frame) {
    if (!connection.isOpen() || connection.writeFailed) return wipe(frame);
    connection.unsentBytes += frame.size();
    connection.output.push_back(std::move(frame));
    flush(connection);
    if (connection.unsentBytes > outputLimit_) close(connection);
}

void BridgeSocketLoop::flush(Connection& connection) {
    while (!connection.output.empty()) {
        Bytes& first = connection.output.front();
        const ssize_t written = ::send(connection.fd.get(), first.data() + connection.writtenOfFirst,
                                       first.size() - connection.writtenOfFirst, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (written <= 0) {
            // The peer is gone or shut its reading side; the read side tells when the connection ends.
            connection.writeFailed = true;
            return connection.dropOutput();
        }
        connection.writtenOfFirst += static_cast<size_t>(written);
        connection.unsentBytes -= static_cast<size_t>(written);
        if (connection.writtenOfFirst == first.size()) {
            wipe(first);
            connection.output.pop_front();
            connection.writtenOfFirst = 0;
        }
    }
}

void BridgeSocketLoop::close(Connection& connection) {
    connection.fd.reset();
    connection.dropOutput();
    connection.decoder = NativeMessageFraming::Decoder();
}

}  // namespace drovane
