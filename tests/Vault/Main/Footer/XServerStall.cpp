/*
 * Grabs the X server from a second connection on a worker thread for a set time. moveKeyboardAway
 * gives the X focus to the root window from a fresh connection.
 */
#include "XServerStall.h"

#include <X11/Xlib.h>

#include <future>

namespace drovane::test {

XServerStall::XServerStall(std::chrono::milliseconds duration) {
    std::promise<void> begun;
    std::future<void> started = begun.get_future();
    thread_ = std::thread([duration, begun = std::move(begun)]() mutable {
        Display* display = XOpenDisplay(nullptr);
        if (display) {
            XGrabServer(display);
            XSync(display, False);
        }
        begun.set_value();
        // With no display there is no stall and the thread ends at once. The destructor joins in
        // either case.
        if (!display) return;
        std::this_thread::sleep_for(duration);  // the stall itself, not a wait for something to happen
        XUngrabServer(display);
        XCloseDisplay(display);
    });
    // The constructor returns only after the grab has been synced, so every request the caller
    // makes afterwards waits on it.
    started.wait();
}

XServerStall::~XServerStall() { thread_.join(); }

bool moveKeyboardAway() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XSetInputFocus(display, DefaultRootWindow(display), RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace drovane::test
