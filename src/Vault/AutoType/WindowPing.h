#pragma once
// The window manager's ping (_NET_WM_PING) as evidence that a program has read its input: the program answers the ping
// when it reads it, and the X server sends a program its events in order, so once the answer has come the program has
// read every event sent to it before the ping. Many programs answer (Qt, GTK); some never do (xterm, most Xlib
// programs).

#include <chrono>
#include <cstdint>

namespace drovane {

class X11Connection;

namespace WindowPing {

// Whether `window` says that it answers pings (_NET_WM_PING in its WM_PROTOCOLS).
bool isAnswered(X11Connection& connection, uint64_t window);

// Pings `window` after every request sent so far has been carried out, and waits for the answer, at most `bound`.
// False when none came within it or the window has gone.
bool roundTrip(X11Connection& connection, uint64_t window, std::chrono::milliseconds bound);

}  // namespace WindowPing
}  // namespace drovane
