#pragma once
// Who may talk to the bridge: our own drovane-host, running as our user, started by an installed browser. A peer
// that is not exactly that is refused before a byte of it is read.
//
// The host never lets other programs read its memory, so the kernel does not show us its executable either; it
// connects through a helper, a fresh copy of itself (see the host's BridgeConnection). The check for one connection,
// in order: the peer runs as this process's user (SO_PEERCRED) and is pinned (ProcessHandle); it runs in this
// program's user and mount namespaces, and the file it runs is the one at hostPath; its parent's id is at least 2 (a
// process whose parent has gone has been handed to init or a subreaper), and the parent is pinned too. Then either
// the parent is a browser (a host that connects itself, as older hosts do), or the parent is our host (it runs the
// file at hostPath, or cannot be read because it is not dumpable) and its own parent, pinned in turn, is a browser.
// Every process that can be read must share our namespaces. Finally every process looked at is still running and
// still the child of the one above, so no id was reused while /proc was read.
//
// Files are compared, never names: /proc names an executable as the process's own mount namespace has it, and in a
// namespace of its own a program of the user's can bind any file over drovane-host's or a browser's path.
//
// What that proves is that a browser is above the chain, not that it started it: any program that a browser
// starts can make itself not dumpable and start drovane-host to connect for it, just as it can connect and then exec
// drovane-host; and a program that starts drovane-host and then runs a browser executable in its own place, or
// that adopts orphans as a subreaper before it does, is a browser above a host to the kernel.
//
// Stateless after construction; check() may be called from any thread.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Bridge/ProcessHandle.h"

namespace drovane {

class BridgePeerCheck {
  public:
    // What the check found for one connection.
    struct Verdict {
        bool accepted = false;
        pid_t browser = 0;  // accepted: the browser process at the top of the chain
        // Accepted: that process, pinned, so that its id never stands for another once it has ended.
        std::shared_ptr<const ProcessHandle> browserProcess = {};
        // Accepted: the file that process ran when it was checked.
        FileNode browserFile = {};
        // Accepted: the installed browser executable that process runs, as a path in this program's view.
        std::string browserExecutable = {};
        // Refused: which step failed, with the processes and paths involved (in quotes, escaped: OutsideText) and the
        // system's reason; nothing that the peer sent.
        std::string refusal = {};
    };

    // The program's check: drovane-host beside the running executable (InstallLayout::hostExecutable).
    static BridgePeerCheck forThisProgram();

    // `hostPath` with symbolic links resolved when it exists.
    explicit BridgePeerCheck(const std::filesystem::path& hostPath);
    virtual ~BridgePeerCheck() = default;

    // The verdict on the peer of a connected Unix-domain socket. Virtual for test programs, which serve peers of
    // their own making besides.
    virtual Verdict check(int socketFD) const;

    const std::filesystem::path& hostPath() const { return hostPath_; }

  protected:
    // The browser executable that `executable` is, as a path in this program's view: one that
    // NativeMessagingInstaller knows, the file at the place its package installs it, owned by root and written by
    // nobody else; or the file that was there, should the package manager have replaced it while the browser ran.
    // nullopt for any other program.
    virtual std::optional<std::string> browserRunning(const ProcessHandle::Executable& executable) const;

  private:
    bool isHost(const ProcessHandle::Executable& executable) const;

    std::filesystem::path hostPath_;
};

}  // namespace drovane
