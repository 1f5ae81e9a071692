#pragma once
// Who may talk to the bridge: our own drovane-host, running as our user, started by an installed browser. A peer
// that is not exactly that is refused before a byte of it is read.
//
// The host never lets other programs read its memory, so the kernel does not show us its executable either; it
// connects through a helper, a fresh copy of itself (see the host's BridgeConnection). The check for one connection,
// in order: the peer runs as this process's user (SO_PEERCRED) and is pinned by a pidfd; its executable is hostPath;
// its parent's id is at least 2 (a process whose parent has gone has been handed to init or a subreaper), and the
// parent is pinned too. Then either the parent is a browser (isBrowser: a host that connects itself, as older hosts
// do), or the parent is our host (its executable is hostPath, or cannot be read because it is not dumpable) and its
// own parent, pinned in turn, is a browser. Finally every process looked at is still running and still the child
// of the one above, so no id was reused while /proc was read.
//
// What that proves is that a browser started the chain: any program that a browser starts can make itself not
// dumpable and start drovane-host to connect for it, just as it can connect and then exec drovane-host.
//
// Stateless after construction; check() may be called from any thread.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace drovane {

class BridgePeerCheck {
  public:
    // What the check found for one connection.
    struct Verdict {
        bool accepted = false;
        pid_t browser = 0;                   // accepted: the browser process at the top of the chain
        std::string browserExecutable = {};  // accepted: its executable, as /proc names it
        // Refused: which step failed, with the processes and paths involved and the system's reason; nothing that
        // the peer sent.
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
    // Whether an executable (as /proc names it) is a browser's: one that NativeMessagingInstaller knows, where its
    // package installs it, on a file owned by root that neither group nor others may write.
    virtual bool isBrowser(const std::string& executable) const;

  private:
    std::filesystem::path hostPath_;
};

}  // namespace drovane
