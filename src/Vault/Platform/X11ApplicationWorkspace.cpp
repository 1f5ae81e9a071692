/*
 * Works out which applications run on an EWMH desktop by reading window-manager properties through
 * one X11Connection, opened lazily. Each public method takes mutex_, gets the connection through
 * connection() and returns an empty answer when no display is reachable. The private helpers
 * describe, switchableWindows and windowManagerSupports dereference connection_ directly, so they
 * run only after that check and under the lock. describe turns one window into a
 * RunningApplication, runningApplications merges windows into applications, and activate maps an
 * application back to a window.
 */
#include "Platform/X11ApplicationWorkspace.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>

namespace drovane {

X11ApplicationWorkspace& X11ApplicationWorkspace::shared() {
    static X11ApplicationWorkspace workspace;
    return workspace;
}

X11ApplicationWorkspace::X11ApplicationWorkspace(std::vector<std::string> desktopFolders)
    : desktopEntries_(std::move(desktopFolders)) {
    char host[256] = {};
    // gethostname need not end a truncated name with a zero byte; reading at most one byte less
    // into a zeroed buffer keeps the last byte zero. On failure hostName_ stays empty.
    if (gethostname(host, sizeof host - 1) == 0) hostName_ = host;
}

X11Connection* X11ApplicationWorkspace::connection() {
    // Only the first call tries to open the display. A failure is remembered, so later calls
    // return null at once without trying again.
    if (!triedToConnect_) {
        triedToConnect_ = true;
        connection_ = X11Connection::open();
    }
    return connection_.get();
}

bool X11ApplicationWorkspace::isAvailable() {
    std::lock_guard lock(mutex_);
    return connection() != nullptr;
}

std::optional<RunningApplication> X11ApplicationWorkspace::frontmostApplication() {
    std::lock_guard lock(mutex_);
    X11Connection* x = connection();
    if (!x) return std::nullopt;
    const auto active = x->longProperty(x->root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // An empty property or a window of 0 means that no window is active.
    if (active.empty() || active[0] == 0) return std::nullopt;
    return describe(active[0]);
}

std::optional<RunningApplication> X11ApplicationWorkspace::applicationOfWindow(uint64_t window) {
    std::lock_guard lock(mutex_);
    if (!connection()) return std::nullopt;
    return describe(window);
}

std::optional<RunningApplication> X11ApplicationWorkspace::describe(uint64_t window) {
    // Every caller has already checked connection() under mutex_, so connection_ is not null here.
    X11Connection& x = *connection_;
    // WM_CLASS holds the instance and the class, each ended by a zero byte.
    const auto wmClass = x.textProperty(window, "WM_CLASS");
    const auto pid = x.longProperty(window, "_NET_WM_PID", XA_CARDINAL);
    if (!wmClass && pid.empty()) {
        // A window without either may simply have gone; one that still exists is an application without a name.
        XWindowAttributes attributes;
        // This request fails on the server when the window no longer exists, and sync() then
        // returns false; a window that still exists goes on to be described with empty names.
        XGetWindowAttributes(x.display(), window, &attributes);
        if (!x.sync()) return std::nullopt;
    }
    RunningApplication application;
    application.window = window;
    // A process id is only meaningful on this machine.
    const auto machine = x.textProperty(window, "WM_CLIENT_MACHINE");
    // The pid is kept when WM_CLIENT_MACHINE is absent or matches this host's name; otherwise
    // processID is left as it is.
    if (!pid.empty() && (!machine || *machine == hostName_)) application.processID = int64_t(pid[0]);

    std::string instance, windowClass;
    if (wmClass) {
        const std::string& both = *wmClass;
        // For example, "firefox\0Firefox\0" gives instance "firefox" and class "Firefox". Without
        // a zero byte, the whole text is the instance and the class stays empty.
        const size_t end = both.find('\0');
        instance = both.substr(0, end);
        if (end != std::string::npos) windowClass = std::string(both.c_str() + end + 1);
    }
    if (const auto entry = desktopEntries_.find(instance, windowClass)) {
        application.name = entry->name;
        application.desktopID = entry->id;
        application.iconName = entry->iconName;
    }
    // Name and desktopID are filled in separately, so an entry that lacks one of them still gets
    // the class, or the instance when the class is empty.
    const std::string& fallback = windowClass.empty() ? instance : windowClass;
    if (application.name.empty()) application.name = fallback;
    if (application.desktopID.empty()) application.desktopID = fallback;
    return application;
}

// The managed windows a user can switch to, bottom to top: no docks, desktops or windows kept off the task bar.
std::vector<uint64_t> X11ApplicationWorkspace::switchableWindows() {
    X11Connection& x = *connection_;
    // A window that has gone yields empty type and state lists and is therefore kept.
    auto windows = x.longProperty(x.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    const uint64_t dock = x.atom("_NET_WM_WINDOW_TYPE_DOCK"), desktop = x.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    const uint64_t skipTaskbar = x.atom("_NET_WM_STATE_SKIP_TASKBAR");
    std::erase_if(windows, [&](uint64_t window) {
        const auto types = x.longProperty(window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        const auto states = x.longProperty(window, "_NET_WM_STATE", XA_ATOM);
        auto has = [](const std::vector<uint64_t>& list, uint64_t atom) {
            return std::find(list.begin(), list.end(), atom) != list.end();
        };
        return has(types, dock) || has(types, desktop) || has(states, skipTaskbar);
    });
    return windows;
}

std::vector<RunningApplication> X11ApplicationWorkspace::runningApplications() {
    std::lock_guard lock(mutex_);
    X11Connection* x = connection();
    if (!x) return {};
    // A mapped window that is missing from the filtered stacking list is skipped, so only
    // switchable windows name applications.
    const auto stacking = switchableWindows();
    // Mapping order names the applications in the order they appeared; the stacking order picks each one's window.
    const auto mapped = x->longProperty(x->root(), "_NET_CLIENT_LIST", XA_WINDOW);
    std::vector<RunningApplication> applications;
    for (uint64_t window : mapped) {
        if (std::find(stacking.begin(), stacking.end(), window) == stacking.end()) continue;
        auto application = describe(window);
        if (!application) continue;
        // The first window of an application in mapping order fixes its entry; later windows of
        // the same application can only replace its window.
        auto same = std::find_if(applications.begin(), applications.end(), [&](const RunningApplication& known) {
            return known.isSameApplication(*application);
        });
        if (same == applications.end()) {
            applications.push_back(*application);
            continue;
        }
        const auto position = [&](uint64_t w) { return std::find(stacking.begin(), stacking.end(), w); };
        // For example, stacking [A1, B, A2] keeps A2 for application A, because A2 lies higher.
        // Both iterators point into the same vector, so they compare by position.
        if (position(window) > position(same->window)) same->window = window;
    }
    return applications;
}

bool X11ApplicationWorkspace::windowManagerSupports(const char* atomName) {
    X11Connection& x = *connection_;
    // _NET_SUPPORTED is read again on each call, so a window manager that was replaced is seen.
    const auto supported = x.longProperty(x.root(), "_NET_SUPPORTED", XA_ATOM);
    return std::find(supported.begin(), supported.end(), x.atom(atomName)) != supported.end();
}

bool X11ApplicationWorkspace::activate(const RunningApplication& application) {
    std::lock_guard lock(mutex_);
    X11Connection* x = connection();
    if (!x) return false;
    const auto windows = switchableWindows();
    uint64_t window = 0;
    // The stored window is used while it is still switchable. Otherwise, when a process id is
    // known, the top-most switchable window of that process is used.
    if (std::find(windows.begin(), windows.end(), application.window) != windows.end()) {
        window = application.window;
    } else if (application.processID != 0) {
        for (uint64_t candidate : windows) {  // bottom to top: the last one found is the top-most
            const auto described = describe(candidate);
            if (described && described->processID == application.processID) window = candidate;
        }
    }
    // Neither way found a window.
    if (window == 0) return false;

    // Only the window manager may move focus between clients; without one that takes requests there is no front.
    if (!windowManagerSupports("_NET_ACTIVE_WINDOW")) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x->atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // the request comes from a pager-like tool acting for the user
    event.xclient.data.l[1] = CurrentTime;
    // The request goes to the root window with both substructure masks, which is how EWMH asks for
    // client messages to reach the window manager.
    XSendEvent(x->display(), x->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // False when the server reported any error since the last sync. True means only that the
    // request was taken, not that the window manager raised the window.
    return x->sync();
}

}  // namespace drovane
