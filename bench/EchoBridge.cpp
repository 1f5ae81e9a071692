/*
 * Runs an echo server on a Unix socket. A thread in acceptLoop polls the listener and a stop pipe;
 * each accepted connection is recorded under the mutex and gets a worker thread running echo,
 * which writes each decoded payload back as a frame. FramedPeer::roundTrip is the client side: it
 * writes one frame and reads until one reply frame decodes.
 */
#include "EchoBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"

namespace drovane::bench {

EchoBridge::EchoBridge(const std::filesystem::path& socketPath) {
    listener_ = UnixSocket::listen(socketPath.string(), 16);
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    acceptor_ = std::thread([this] { acceptLoop(); });
}

EchoBridge::~EchoBridge() {
    ::close(stopPipe_[1]);
    acceptor_.join();
    {
        std::lock_guard guard(mutex_);
        // shutdown instead of close makes each worker's blocking read return 0. The descriptors
        // are closed only after the joins, so no number is reused while a worker still reads it.
        for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers_) worker.join();
    for (int fd : connections_) ::close(fd);
    ::close(stopPipe_[0]);
    ::close(listener_);
}

void EchoBridge::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // The stop pipe is checked before the listener, so stopping wins over a pending
        // connection.
        if (fds[1].revents) return;
        if (auto fd = UnixSocket::acceptPending(listener_)) {
            std::lock_guard guard(mutex_);
            connections_.push_back(*fd);
            workers_.emplace_back([fd = *fd] { echo(fd); });
        }
    }
}

void EchoBridge::echo(int fd) {
    NativeMessageFraming::Decoder decoder;
    Bytes buffer(65536);
    for (;;) {
        try {
            // Drains every complete frame before reading again, since one read can carry several
            // frames.
            while (auto payload = decoder.next())
                if (!UnixSocket::writeAll(fd, NativeMessageFraming::frame(*payload))) return;
        } catch (const std::exception&) {
            return;
        }
        ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count <= 0) return;
        decoder.append(ByteView(buffer.data(), static_cast<size_t>(count)));
    }
}

Bytes FramedPeer::roundTrip(ByteView payload) {
    if (!UnixSocket::writeAll(writeFD_, NativeMessageFraming::frame(payload))) throw std::runtime_error("write failed");
    NativeMessageFraming::Decoder decoder;
    for (;;) {
        if (auto reply = decoder.next()) return std::move(*reply);
        ssize_t count = ::read(readFD_, buffer_.data(), buffer_.size());
        if (count <= 0) throw std::runtime_error("the stream ended before the reply");
        decoder.append(ByteView(buffer_.data(), static_cast<size_t>(count)));
    }
}

}  // namespace drovane::bench
