#pragma once
// Who may talk to the bridge: our own drovane-host, running as our user, started by an installed browser. A peer
// that is not exactly that is refused before a byte of it is read.
//
// The check for one connection, in order: the peer runs as this process's user (SO_PEERCRED) and is pinned by a
// pidfd; its executable is hostPath; its parent's id is at least 2 (a host whose browser has gone has been handed
// to init or a subreaper); the parent is pinned by a pidfd and its executable is a browser (isBrowser). Finally
// the peer is still running and still the parent's child and the parent still runs, so no id was reused while
// /proc was read.
//
// Stateless after construction; accepts() may be called from any thread.

#include <filesystem>
#include <string>
#include <vector>

namespace drovane {

class BridgePeerCheck {
  public:
    // Where our browsers install their main executable on Linux. Each must be owned by root and writable by no one
    // else, so no program of the user's can stand in for one.
    static const std::vector<std::filesystem::path>& browserExecutables();

    // The program's check: drovane-host beside the running executable (InstallLayout::hostExecutable).
    static BridgePeerCheck forThisProgram();

    // `hostPath` with symbolic links resolved when it exists.
    explicit BridgePeerCheck(const std::filesystem::path& hostPath);
    virtual ~BridgePeerCheck() = default;

    // Whether the peer of a connected Unix-domain socket may be served. Virtual for test programs, which serve
    // peers of their own making besides.
    virtual bool accepts(int socketFD) const;

    const std::filesystem::path& hostPath() const { return hostPath_; }

  protected:
    // Whether the parent's executable (as /proc names it) is one of browserExecutables(), resolved, on a file owned
    // by root that neither group nor others may write.
    virtual bool isBrowser(const std::string& executable) const;

  private:
    std::filesystem::path hostPath_;
};

}  // namespace drovane
