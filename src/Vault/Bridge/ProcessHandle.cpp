#include "Bridge/ProcessHandle.h"

#include <fcntl.h>
#include <linux/kcmp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <span>
#include <string_view>
#include <system_error>

#include "Browser/UnixSocket.h"

namespace drovane {

namespace {

// Linux 6.5; glibc 2.36's headers predate it.
constexpr int socketOptionPeerPidfd = 77;

// A file removed or replaced while a process ran it (a browser updated by the package manager) is named so.
constexpr std::string_view replacedMark = " (deleted)";

// A straight system call: glibc 2.36's <sys/pidfd.h> cannot be used from C++ (its declarations lack C linkage).
int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

struct Namespace {
    const char* name;  // as messages say it
    const char* file;  // under /proc/PID/ns
};
constexpr std::array<Namespace, 2> checkedNamespaces{{{"user", "user"}, {"mount", "mnt"}}};

// This program's namespaces, read once: the program never leaves them.
const std::array<std::optional<FileNode>, 2>& ourNamespaces() {
    static const auto ours = [] {
        std::array<std::optional<FileNode>, 2> identities;
        for (size_t i = 0; i < checkedNamespaces.size(); ++i)
            identities[i] = FileNode::of(std::string("/proc/self/ns/") + checkedNamespaces[i].file);
        return identities;
    }();
    return ours;
}

}  // namespace

std::optional<FileNode> FileNode::of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return from(st);
}

FileNode FileNode::from(const struct stat& st) {
    return {.device = st.st_dev, .inode = st.st_ino, .owner = st.st_uid, .mode = st.st_mode, .links = st.st_nlink};
}

bool FileNode::isRootsAlone() const { return S_ISREG(mode) && owner == 0 && (mode & (S_IWGRP | S_IWOTH)) == 0; }

ProcessHandle::SocketPeer ProcessHandle::ofSocketPeer(int socketFD) {
    SocketPeer peer;
    peer.credentials = UnixSocket::peerCredentials(socketFD);
    if (!peer.credentials) {
        peer.error = errno;
        return peer;
    }
    if (peer.credentials->pid < 1 || peer.credentials->uid != ::geteuid()) return peer;
    int pidfd = -1;
    socklen_t size = sizeof pidfd;
    // Both name the process that connected: the pidfd from the socket itself, with no window for the id's reuse.
    if (::getsockopt(socketFD, SOL_SOCKET, socketOptionPeerPidfd, &pidfd, &size) == 0 && pidfd >= 0)
        peer.process = pin(peer.credentials->pid, FileDescriptor(pidfd));
    else if (errno == ENOPROTOOPT || errno == EINVAL)
        peer.process = open(peer.credentials->pid);
    return peer;
}

std::optional<ProcessHandle> ProcessHandle::open(pid_t pid) {
    if (pid < 1) return std::nullopt;
    return pin(pid, FileDescriptor(openPidfd(pid)));
}

std::optional<ProcessHandle> ProcessHandle::pin(pid_t pid, FileDescriptor pidfd) {
    if (!pidfd.isOpen()) return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid);
    FileDescriptor folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) return std::nullopt;
    ProcessHandle handle(pid, std::move(pidfd), std::move(folder));
    // Still running: the id named it all along, so the folder opened is its own.
    if (!handle.isRunning()) return std::nullopt;
    return handle;
}

bool ProcessHandle::isRunning() const {
    // A pidfd turns readable when its process exits.
    pollfd poller{pidfd_.get(), POLLIN, 0};
    return ::poll(&poller, 1, 0) == 0;
}

std::optional<ProcessHandle::Activity> ProcessHandle::activity() const {
    const int fd = ::openat(folder_.get(), "status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::array<char, 8192> buffer{};  // the whole file is under 2 KiB
    const ssize_t count = UnixSocket::readSome(fd, std::span(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()));
    ::close(fd);
    if (count <= 0) return std::nullopt;
    // "State:\tT (stopped)", "voluntary_ctxt_switches:\t12", "nonvoluntary_ctxt_switches:\t3".
    const std::string_view status(buffer.data(), static_cast<size_t>(count));
    const auto field = [&](std::string_view name) -> std::optional<std::string_view> {
        const size_t at = status.find("\n" + std::string(name) + ":\t");
        if (at == std::string_view::npos) return std::nullopt;
        const size_t start = at + name.size() + 3;
        return status.substr(start, status.find('\n', start) - start);
    };
    const auto number = [](std::optional<std::string_view> text) -> std::optional<uint64_t> {
        uint64_t value = 0;
        if (!text || std::from_chars(text->data(), text->data() + text->size(), value).ec != std::errc()) return {};
        return value;
    };
    const std::optional<std::string_view> state = field("State");
    const std::optional<uint64_t> voluntary = number(field("voluntary_ctxt_switches"));
    const std::optional<uint64_t> involuntary = number(field("nonvoluntary_ctxt_switches"));
    if (!state || state->empty() || !voluntary || !involuntary || !isRunning()) return std::nullopt;
    return Activity{.state = state->front(), .switches = *voluntary + *involuntary};
}

template <typename T>
Found<T> ProcessHandle::ifStillRunning(std::optional<T> value, int error) const {
    if (!isRunning()) return {std::nullopt, ESRCH};
    if (!value) return {std::nullopt, error};
    return {std::move(value), 0};
}

Found<ProcessHandle::Executable> ProcessHandle::executable() const {
    std::optional<std::string> name = UnixSocket::executablePathAt(folder_.get());
    if (!name) return ifStillRunning<Executable>(std::nullopt, errno);
    struct stat st {};
    // Through the link: the file the process runs, wherever it is mounted.
    if (::fstatat(folder_.get(), "exe", &st, 0) != 0) return ifStillRunning<Executable>(std::nullopt, errno);
    Executable executable{.name = std::move(*name), .file = FileNode::from(st)};
    if (executable.name.ends_with(replacedMark)) {
        executable.name.resize(executable.name.size() - replacedMark.size());
        executable.replaced = true;
    }
    return ifStillRunning<Executable>(std::move(executable), 0);
}

Found<ProcessHandle> ProcessHandle::parent() const {
    const std::optional<pid_t> id = UnixSocket::parentPIDAt(folder_.get());
    if (!id) return ifStillRunning<ProcessHandle>(std::nullopt, errno);
    if (*id < 2) return ifStillRunning<ProcessHandle>(std::nullopt, ECHILD);
    std::optional<ProcessHandle> parent = open(*id);
    // Had the parent exited before it was pinned, this process would have another parent by now.
    if (!parent || !parent->isParentOf(*this)) return {std::nullopt, ESRCH};
    return {std::move(parent), 0};
}

bool ProcessHandle::isParentOf(const ProcessHandle& child) const {
    return isRunning() && UnixSocket::parentPIDAt(child.folder_.get()) == pid_ && child.isRunning();
}

Found<std::vector<std::string>> ProcessHandle::namespacesNotOurs() const {
    std::vector<std::string> others;
    for (size_t i = 0; i < checkedNamespaces.size(); ++i) {
        struct stat st {};
        const std::string file = std::string("ns/") + checkedNamespaces[i].file;
        if (::fstatat(folder_.get(), file.c_str(), &st, 0) != 0)
            return ifStillRunning<std::vector<std::string>>(std::nullopt, errno);
        const std::optional<FileNode>& ours = ourNamespaces()[i];
        if (!ours || !ours->isSameFile(FileNode::from(st))) others.emplace_back(checkedNamespaces[i].name);
    }
    return ifStillRunning(std::optional(std::move(others)), 0);
}

std::optional<int> ProcessHandle::compareMemory(const ProcessHandle& other) const {
    const long order = ::syscall(SYS_kcmp, pid_, other.pid_, KCMP_VM, 0, 0);
    // Both still running after the call: the ids named them during it.
    if (order < 0 || order > 2 || !isRunning() || !other.isRunning()) return std::nullopt;
    return order == 0 ? 0 : order == 1 ? -1 : 1;
}

}  // namespace drovane
