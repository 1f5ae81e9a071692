#include "Browser/UnixSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "VaultError.h"

namespace drovane::UnixSocket {

namespace {

bool connectTo(int fd, const sockaddr_un& addr) {
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

// A socket file nobody listens on is what a crashed or quit server leaves behind. A non-blocking probe tells it
// from a live server (which accepts, or has a full backlog) without waiting.
void removeStaleSocket(const std::string& path, const sockaddr_un& addr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return;
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return;
    bool refused = !connectTo(probe, addr) && errno == ECONNREFUSED;
    ::close(probe);
    if (refused) ::unlink(path.c_str());
}

}  // namespace

std::optional<sockaddr_un> address(const std::string& path) {
    if (path.empty() || path.size() > maxPathLength || path.find('\0') != std::string::npos) return std::nullopt;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return addr;
}

std::optional<int> connect(const std::string& path) {
    auto addr = address(path);
    if (!addr) return std::nullopt;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    if (!connectTo(fd, *addr)) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

int listen(const std::string& path, int backlog) {
    auto addr = address(path);
    if (!addr) throw VaultError::io(path.size() > maxPathLength ? "socket path too long" : "invalid socket path");
    removeStaleSocket(path, *addr);

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw VaultError::ioFromErrno("socket");

    // bind creates the file with the umask's mode; a umask that keeps group and others out means the socket is
    // never connectable by them, even before the chmod below. umask is process-wide, so another thread creating
    // a file at this moment gets an owner-only mode at worst.
    const mode_t previousMask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0;
    const int bindError = errno;
    ::umask(previousMask);
    if (!bound) {
        ::close(fd);
        throw VaultError::ioFromErrno("bind", bindError);
    }

    ::chmod(path.c_str(), 0600);
    if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    if (::listen(fd, backlog) != 0) {
        const int listenError = errno;
        ::close(fd);
        throw VaultError::ioFromErrno("listen", listenError);
    }
    return fd;
}

std::optional<int> acceptPending(int listeningFD) {
    int fd = ::accept4(listeningFD, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::optional<ucred> peerCredentials(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    if (size != sizeof credentials) {
        errno = EINVAL;
        return std::nullopt;
    }
    return credentials;
}

std::optional<pid_t> peerPID(int fd) {
    const auto credentials = peerCredentials(fd);
    if (!credentials || credentials->pid < 1 || credentials->uid != ::geteuid()) return std::nullopt;
    return credentials->pid;
}

namespace {

// `path` relative to `folder` (AT_FDCWD for an absolute one): one process's /proc files.
std::optional<std::string> readExecutable(int folder, const char* path) {
    char buffer[4096] = {};
    ssize_t count = ::readlinkat(folder, path, buffer, sizeof buffer);
    if (count < 1) return std::nullopt;
    return std::string(buffer, ::strnlen(buffer, static_cast<size_t>(count)));
}

std::optional<pid_t> readParentPID(int folder, const char* path) {
    const int fd = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[1024];  // the fields up to the parent's id take far less: comm is at most 64 bytes
    const ssize_t count = readSome(fd, std::span(reinterpret_cast<uint8_t*>(buffer), sizeof buffer - 1));
    const int readError = errno;
    ::close(fd);
    if (count <= 0) {
        errno = count == 0 ? ESRCH : readError;
        return std::nullopt;
    }
    const std::string line(buffer, static_cast<size_t>(count));
    // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so the fields start after the last ')'.
    const auto close = line.rfind(')');
    std::istringstream fields(close == std::string::npos ? std::string() : line.substr(close + 1));
    std::string state;
    long parent = -1;
    if (!(fields >> state >> parent) || parent < 0) {
        errno = EINVAL;
        return std::nullopt;
    }
    return static_cast<pid_t>(parent);
}

std::string procPath(pid_t pid, const char* file) { return "/proc/" + std::to_string(pid) + "/" + file; }

}  // namespace

std::optional<std::string> executablePath(pid_t pid) {
    if (pid < 1) {
        errno = ESRCH;
        return std::nullopt;
    }
    return readExecutable(AT_FDCWD, procPath(pid, "exe").c_str());
}

std::optional<pid_t> parentPID(pid_t pid) {
    if (pid < 1) {
        errno = ESRCH;
        return std::nullopt;
    }
    return readParentPID(AT_FDCWD, procPath(pid, "stat").c_str());
}

std::optional<std::string> executablePathAt(int processFolder) { return readExecutable(processFolder, "exe"); }

std::optional<pid_t> parentPIDAt(int processFolder) { return readParentPID(processFolder, "stat"); }

namespace {

// Every byte through `write(start, count)`, repeating partial writes and writes a signal interrupted.
template <typename Write>
bool writeEvery(ByteView data, Write write) {
    size_t offset = 0;
    while (offset < data.size()) {
        const ssize_t written = write(data.data() + offset, data.size() - offset);
        if (written < 0 && errno == EINTR) continue;  // nothing was written; the connection is fine
        if (written <= 0) return false;
        offset += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool writeAll(int fd, ByteView data) {
    return writeEvery(data, [fd](const uint8_t* start, size_t count) {
        const ssize_t written = ::send(fd, start, count, MSG_NOSIGNAL);
        return written < 0 && errno == ENOTSOCK ? ::write(fd, start, count) : written;
    });
}

bool writeAllPlain(int fd, ByteView data) {
    return writeEvery(data, [fd](const uint8_t* start, size_t count) { return ::write(fd, start, count); });
}

bool isSocket(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

ssize_t readSome(int fd, std::span<uint8_t> into) {
    for (;;) {
        ssize_t count = ::read(fd, into.data(), into.size());
        if (count >= 0 || errno != EINTR) return count;
    }
}

}  // namespace drovane::UnixSocket
