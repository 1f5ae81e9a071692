#pragma once
// Unix-domain stream sockets and the process look-ups the bridge uses to vet its peer. Stateless: every function
// may be called from any thread, and every descriptor returned belongs to the caller, who closes it. Descriptors
// are created close-on-exec.
//
// Failures that carry no reason worth reporting give nullopt (or false); only listen() throws.
// A write to a peer that has gone fails; it never raises SIGPIPE.

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "Bytes.h"

namespace drovane::UnixSocket {

// The longest socket path in UTF-8 bytes.
inline constexpr size_t maxPathLength = 103;

// The zero-filled AF_UNIX address naming `path`; nullopt when the path is longer than maxPathLength bytes, empty,
// or holds a NUL byte (it would name another socket).
std::optional<sockaddr_un> address(const std::string& path);

// A connected, blocking descriptor; nullopt when the path has no address or nobody accepts there. No retry.
std::optional<int> connect(const std::string& path);

// A listening, non-blocking descriptor on a new socket file at `path` with mode 0600. The file is created under a
// umask that leaves it unreachable for other users from the moment it exists. A socket file already at the path
// is removed only when nobody listens on it; any other file, or a live socket, is left alone and bind fails.
// Throws VaultError::io: "socket path too long", "invalid socket path", or "<call>: <system message>" for a
// failing socket, bind or listen (the descriptor is closed then).
int listen(const std::string& path, int backlog);

// One waiting connection on a listening descriptor, made blocking; nullopt at once when nobody waits or on failure.
std::optional<int> acceptPending(int listeningFD);

// The process, user and group of the connected peer as they were when it connected (SO_PEERCRED); nullopt when the
// descriptor is not a Unix-domain socket (errno says why).
std::optional<ucred> peerCredentials(int fd);
// The process id of the connected peer (SO_PEERCRED); nullopt when the descriptor is not a Unix-domain socket,
// the id is below 1, or the peer runs as another user than this process.
std::optional<pid_t> peerPID(int fd);

// The executable of a process as /proc/PID/exe names it (at most 4096 bytes), byte for byte: a name need not be UTF-8,
// and two names must never read alike (OutsideText escapes one for a message);
// nullopt when it cannot be read, errno saying why: EACCES for a process of another user, and for one of this user
// that is not dumpable, unless this process may trace any (CAP_SYS_PTRACE).
std::optional<std::string> executablePath(pid_t pid);

// The parent process id from /proc/PID/stat, which anyone may read; nullopt when it cannot be read (errno says why).
std::optional<pid_t> parentPID(pid_t pid);
// The same two through a descriptor of the process's /proc folder, which names that one process however its id is
// reused later: once it has exited they fail.
std::optional<std::string> executablePathAt(int processFolder);
std::optional<pid_t> parentPIDAt(int processFolder);

// Writes every byte, repeating partial writes and writes a signal interrupted; false as soon as a write fails
// otherwise or returns 0. Empty input returns true without writing. On a socket a gone peer only fails the write;
// other descriptors (pipes) are written with write(2), where SIGPIPE is the process's own business.
bool writeAll(int fd, ByteView data);
// writeAll with write(2) only, for descriptors known not to be sockets (a browser's pipes), where send(2) could only
// fail first with ENOTSOCK.
bool writeAllPlain(int fd, ByteView data);
// Whether `fd` is a socket.
bool isSocket(int fd);

// One read(2) of at most `into.size()` bytes, repeated when a signal interrupts it: the count read, 0 at the end of
// the stream, -1 on failure (errno set).
ssize_t readSome(int fd, std::span<uint8_t> into);

}  // namespace drovane::UnixSocket
