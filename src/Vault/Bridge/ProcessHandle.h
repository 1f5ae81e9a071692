#pragma once
// A process pinned by a pidfd. A process id is only a name: once its process has exited and been reaped the id can
// be handed to another. While the handle reports its process running, the id still names that process, so
// anything read from /proc under the id before that report belongs to it. Linux 5.3 or later.
//
// Movable, not copyable; any thread, one owner at a time.

#include <sys/types.h>

#include <optional>

#include "Platform/FileDescriptor.h"

namespace drovane {

class ProcessHandle {
  public:
    // The process at the other end of a connected Unix-domain socket, which runs as this process's user:
    // SO_PEERPIDFD where the kernel has it (6.5 and later), else a pidfd opened on SO_PEERCRED's process id.
    // nullopt when the peer is another user, has gone, or the socket is no Unix-domain socket.
    static std::optional<ProcessHandle> ofSocketPeer(int socketFD);
    // The process with this id now; nullopt when there is none.
    static std::optional<ProcessHandle> open(pid_t pid);

    pid_t pid() const { return pid_; }
    // False once the process has exited (a zombie counts as exited).
    bool isRunning() const;

  private:
    ProcessHandle(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

    pid_t pid_;
    FileDescriptor pidfd_;
};

}  // namespace drovane
