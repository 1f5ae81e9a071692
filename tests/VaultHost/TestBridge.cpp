/*
 * Runs a bridge server on one background thread. The constructor opens the listening socket and a
 * stop pipe, then starts serve, which accepts connections one at a time and passes each to
 * serveConnection. serveConnection decodes frames, answers an opening greeting as greeting_ says,
 * records every other payload, and replies as the next queued Behaviour says. Test-thread setters
 * and getters share the queue, counters and recorded requests with the server thread under mutex_.
 * The destructor signals the stop pipe, which every poll watches, and joins before closing
 * descriptors.
 */
#include "TestBridge.h"

#include <poll.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "AppIdentity.h"
#include "Browser/BridgeGreeting.h"
#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"
#include "VaultError.h"

namespace drovane::test {

using JSON = nlohmann::json;

TestBridge::TestBridge(const std::filesystem::path& socketPath) {
    AppIdentity::ensureDirectory(socketPath.parent_path());
    listener_ = UnixSocket::listen(socketPath.string(), 8);
    if (::pipe(stopPipe_) != 0) throw std::runtime_error("pipe failed");
    // Started last, so the listener and both pipe ends are already valid when serve first polls
    // them.
    thread_ = std::thread([this] { serve(); });
}

TestBridge::~TestBridge() {
    // The byte is never read back, so the pipe's read end stays readable and every later poll sees
    // the stop as well.
    char stop = 1;
    (void)::write(stopPipe_[1], &stop, 1);
    // Joining before the closes keeps the thread from polling or reading descriptors that are
    // already closed.
    thread_.join();
    for (int fd : {listener_, stopPipe_[0], stopPipe_[1]}) ::close(fd);
}

void TestBridge::queue(std::vector<Behaviour> behaviours) {
    std::lock_guard lock(mutex_);
    behaviours_.insert(behaviours_.end(), behaviours.begin(), behaviours.end());
}

std::vector<JSON> TestBridge::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int TestBridge::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

int TestBridge::greetings() const {
    std::lock_guard lock(mutex_);
    return greetings_;
}

void TestBridge::setGreeting(Greeting greeting) {
    std::lock_guard lock(mutex_);
    greeting_ = greeting;
}

TestBridge::Behaviour TestBridge::nextBehaviour() {
    std::lock_guard lock(mutex_);
    // With nothing queued, every request gets the normal reply.
    if (behaviours_.empty()) return Behaviour::answer;
    Behaviour next = behaviours_.front();
    behaviours_.pop_front();
    return next;
}

void TestBridge::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // A poll error or a stop byte ends the thread, even if a connection is also pending.
        if (::poll(fds, 2, -1) < 0 || fds[1].revents) return;
        auto fd = UnixSocket::acceptPending(listener_);
        if (!fd) continue;
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        // Served inline, so a second client waits in the backlog of 8 until this connection ends.
        serveConnection(*fd);
        ::close(*fd);
    }
}

void TestBridge::serveConnection(int fd) {
    NativeMessageFraming::Decoder decoder;
    uint8_t buffer[65536];
    bool first = true;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents) return;
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        // Zero means the peer closed and a negative count means a read error; either one ends the
        // connection.
        if (count <= 0) return;
        // The decoder keeps partial frames across reads, and the inner loop drains every frame
        // that is complete.
        decoder.append(ByteView(buffer, static_cast<size_t>(count)));
        for (;;) {
            std::optional<Bytes> payload;
            try {
                payload = decoder.next();
            } catch (const VaultError&) {
                return;  // a frame over the limit: hung up on, as the application does
            }
            if (!payload) break;
            // exchange clears first on the first payload, so only that payload can count as a
            // greeting. A hello that comes later, or a first payload that is not a hello, is
            // recorded as a request.
            if (std::exchange(first, false) && BridgeGreeting::isHello(*payload)) {
                Greeting greeting;
                {
                    std::lock_guard lock(mutex_);
                    ++greetings_;
                    greeting = greeting_;
                }
                switch (greeting) {
                    case Greeting::accept:
                        UnixSocket::writeAll(fd, NativeMessageFraming::frame(asBytes(BridgeGreeting::accepted)));
                        // continue moves on to the next frame, so the greeting never reaches
                        // requests_.
                        continue;
                    case Greeting::asOlder:
                        UnixSocket::writeAll(fd, NativeMessageFraming::frame(asBytes(
                                                     JSON{{"id", 0}, {"ok", false}, {"error", "bad_request"}}.dump())));
                        continue;
                    case Greeting::ignore:
                        continue;
                    case Greeting::refuse:
                        return;
                }
            }
            // With exceptions off, text that is not valid JSON becomes a discarded value and is
            // still recorded.
            JSON request = JSON::parse(payload->begin(), payload->end(), nullptr, false);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            // For {"id":7,"op":"x"} the reply is {"id":7,"ok":true,"seen":{"id":7,"op":"x"}}.
            // Without an id, the reply's id is null.
            const JSON id = request.is_object() && request.contains("id") ? request["id"] : JSON();
            const Bytes reply =
                NativeMessageFraming::frame(asBytes(JSON{{"id", id}, {"ok", true}, {"seen", request}}.dump()));
            // Each request takes one queued behaviour, in order, across connections.
            switch (nextBehaviour()) {
                case Behaviour::answer:
                    UnixSocket::writeAll(fd, reply);
                    break;
                case Behaviour::answerThenClose:
                    UnixSocket::writeAll(fd, reply);
                    return;
                case Behaviour::closeWithoutReply:
                    return;
                case Behaviour::oversizedReply:
                    // Left open: a host waiting for the announced megabyte would hang here.
                    UnixSocket::writeAll(fd, Bytes{0x01, 0x00, 0x10, 0x00});  // 1,048,577
                    break;
                case Behaviour::answerVerbatim:
                    UnixSocket::writeAll(fd, NativeMessageFraming::frame(asBytes(verbatimReply)));
                    break;
                case Behaviour::partialReplyThenClose:
                    // Only the first half of the framed reply is sent. A 40-byte frame sends 20
                    // bytes, and the close follows.
                    UnixSocket::writeAll(fd, ByteView(reply.data(), reply.size() / 2));
                    return;
            }
        }
    }
}

}  // namespace drovane::test
