#pragma once
// ApplicationWorkspace on X11 with an EWMH window manager: the frontmost application is the owner of
// _NET_ACTIVE_WINDOW, the running ones are those of _NET_CLIENT_LIST, and activating sends the window manager a
// _NET_ACTIVE_WINDOW request. A window's process is its _NET_WM_PID, its application the desktop entry that its
// WM_CLASS matches (DesktopEntries), else the WM_CLASS class. Without such a window manager nothing is frontmost
// and nothing can be activated. The connection is opened on first use; calls are serialised by a mutex.

#include <memory>
#include <mutex>

#include "Platform/DesktopEntries.h"
#include "Platform/X11Connection.h"
#include "Session/ApplicationWorkspace.h"

namespace drovane {

class X11ApplicationWorkspace : public ApplicationWorkspace {
  public:
    explicit X11ApplicationWorkspace(std::vector<std::string> desktopFolders = DesktopEntries::standardFolders());
    // The desktop's workspace with the standard desktop-entry folders, opened on first use and kept for the life of
    // the program.
    static X11ApplicationWorkspace& shared();

    bool isAvailable() override;
    std::optional<RunningApplication> frontmostApplication() override;
    std::vector<RunningApplication> runningApplications() override;
    bool activate(const RunningApplication& application) override;

    // The application a top-level window belongs to; none when the window has gone or the display is unavailable.
    std::optional<RunningApplication> applicationOfWindow(uint64_t window);

  private:
    X11Connection* connection();  // under mutex_; null when no display
    std::optional<RunningApplication> describe(uint64_t window);
    std::vector<uint64_t> switchableWindows();
    bool windowManagerSupports(const char* atomName);

    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    bool triedToConnect_ = false;
    DesktopEntries desktopEntries_;
    std::string hostName_;
};

}  // namespace drovane
