#include "Bridge/ProcessHandle.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "Browser/UnixSocket.h"

namespace drovane {

namespace {

// Linux 6.5; glibc 2.36's headers predate it.
constexpr int socketOptionPeerPidfd = 77;

// A straight system call: glibc 2.36's <sys/pidfd.h> cannot be used from C++ (its declarations lack C linkage).
int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

std::optional<ProcessHandle> ProcessHandle::ofSocketPeer(int socketFD) {
    auto pid = UnixSocket::peerPID(socketFD);  // also requires our own user
    if (!pid) return std::nullopt;
    int pidfd = -1;
    socklen_t size = sizeof pidfd;
    // Both name the process that connected: the pidfd from the socket itself, with no window for the id's reuse.
    if (::getsockopt(socketFD, SOL_SOCKET, socketOptionPeerPidfd, &pidfd, &size) == 0 && pidfd >= 0)
        return ProcessHandle(*pid, pidfd);
    if (errno != ENOPROTOOPT && errno != EINVAL) return std::nullopt;
    return open(*pid);
}

std::optional<ProcessHandle> ProcessHandle::open(pid_t pid) {
    if (pid < 1) return std::nullopt;
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) return std::nullopt;
    return ProcessHandle(pid, pidfd);
}

bool ProcessHandle::isRunning() const {
    // A pidfd turns readable when its process exits.
    pollfd poller{pidfd_.get(), POLLIN, 0};
    return ::poll(&poller, 1, 0) == 0;
}

}  // namespace drovane
