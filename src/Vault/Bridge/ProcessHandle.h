#pragma once
// A process pinned by a pidfd, and what the bridge's peer check learns of it. A process id is only a name: once its
// process has exited and been reaped the id can be handed to another. So the handle opens the process's /proc folder
// once the pidfd pins it, and reads every fact through that folder, which goes on naming the same process however the
// id is reused; a fact read is the process's own when the process is still running after the read. Linux 5.3 or later.
//
// Names are not facts: /proc/PID/exe names the executable as it is mounted in the process's own mount namespace,
// where a program of the user's may have bound any file over any path. The file itself is (device and inode, from
// stat() through the link), and so are the namespaces.
//
// Movable, not copyable; any thread, one owner at a time.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/FileDescriptor.h"

namespace drovane {

// A file as the kernel holds it, whatever path led to it: its device and inode, with the owner, mode and link count
// that say who could have put it where it is. (FileIdentity, by contrast, tells one content of a file from another.)
struct FileNode {
    dev_t device = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    mode_t mode = 0;
    nlink_t links = 0;

    // The file at `path`, symbolic links followed; nullopt when there is none (errno says why).
    static std::optional<FileNode> of(const std::filesystem::path& path);
    static FileNode from(const struct stat& st);

    bool isSameFile(const FileNode& other) const { return device == other.device && inode == other.inode; }
    // A regular file owned by root that neither group nor others may write: only root could have put it there.
    bool isRootsAlone() const;
};

// A look-up's outcome: the value, or errno saying why there is none (ESRCH once the process has exited).
template <typename T>
struct Found {
    std::optional<T> value;
    int error = 0;
};

class ProcessHandle {
  public:
    // The process at the other end of a connected Unix-domain socket, as SO_PEERCRED gave it when it connected.
    struct SocketPeer;
    // SO_PEERPIDFD where the kernel has it (6.5 and later), else a pidfd opened on SO_PEERCRED's process id.
    static SocketPeer ofSocketPeer(int socketFD);
    // The process with this id now; nullopt when there is none.
    static std::optional<ProcessHandle> open(pid_t pid);

    pid_t pid() const { return pid_; }
    // False once the process has exited (a zombie counts as exited).
    bool isRunning() const;
    // What the scheduler says of the process (of its first thread, which a browser keeps for its own work).
    struct Activity {
        // As /proc names it: 'T' stopped by a signal (job control), 't' at a tracer's stop (a debugger's breakpoint,
        // each system call under strace, or a process a tracer keeps from ever running); 'R', 'S', 'D' and so on
        // otherwise.
        char state = 0;
        // How often it has stopped running, for any reason: unchanged between two reads, it has not run in between.
        uint64_t switches = 0;
    };
    // nullopt once it has exited, or when that cannot be read.
    std::optional<Activity> activity() const;

    // The file the process runs.
    struct Executable {
        // As /proc names it (from this program's view of the process's mount namespace), byte for byte, without the
        // mark " (deleted)" that a file removed or replaced while it ran gets; for messages, and for that case.
        std::string name;
        bool replaced = false;  // the name carried that mark
        FileNode file;
    };
    // EACCES for a process that is not dumpable (or runs as another user), unless this one may trace any.
    Found<Executable> executable() const;

    // The parent, pinned. ECHILD when its id is below 2: what started this process has ended, and it was handed
    // to init or a subreaper.
    Found<ProcessHandle> parent() const;
    // Whether `child` is still running and this process is still its parent.
    bool isParentOf(const ProcessHandle& child) const;

    // The namespaces ("user", "mount") the process does not share with this program; empty when it shares both.
    Found<std::vector<std::string>> namespacesNotOurs() const;

    // How this process's memory (its address space) stands to `other`'s, as kcmp(2) orders them: 0 when they share
    // one (as a process's threads do, and processes made with clone(CLONE_VM), each with an id of its own), else -1
    // or 1, the same way each time. nullopt when it cannot be told: either has exited, the kernel has no kcmp, or it
    // lets no comparison (kcmp must be let read both, as ptrace would: not a process that is not dumpable).
    std::optional<int> compareMemory(const ProcessHandle& other) const;

  private:
    ProcessHandle(pid_t pid, FileDescriptor pidfd, FileDescriptor folder)
        : pid_(pid), pidfd_(std::move(pidfd)), folder_(std::move(folder)) {}
    static std::optional<ProcessHandle> pin(pid_t pid, FileDescriptor pidfd);

    // `value` when the process is still running, else ESRCH: what was read may be another's.
    template <typename T>
    Found<T> ifStillRunning(std::optional<T> value, int error) const;

    pid_t pid_;
    FileDescriptor pidfd_;
    FileDescriptor folder_;  // /proc/PID
};

struct ProcessHandle::SocketPeer {
    std::optional<ucred> credentials;      // nullopt when they cannot be read (`error`)
    std::optional<ProcessHandle> process;  // pinned when it runs as this process's user and has not gone
    int error = 0;
};

}  // namespace drovane
