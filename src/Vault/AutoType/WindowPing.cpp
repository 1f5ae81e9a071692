#include "AutoType/WindowPing.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>

#include "Platform/X11Connection.h"

namespace drovane::WindowPing {

using Clock = std::chrono::steady_clock;

bool isAnswered(X11Connection& connection, uint64_t window) {
    const auto protocols = connection.longProperty(window, "WM_PROTOCOLS", XA_ATOM);
    return std::find(protocols.begin(), protocols.end(), connection.atom("_NET_WM_PING")) != protocols.end();
}

bool roundTrip(X11Connection& connection, uint64_t window, std::chrono::milliseconds bound) {
    Display* display = connection.display();
    const long ping = long(connection.atom("_NET_WM_PING"));
    // The answer comes back to the root window, where our connection listens while it waits. Toolkits differ in the
    // mask they send it with (GTK the substructure, Qt the structure of the root), so both are selected.
    XSelectInput(display, connection.root(), StructureNotifyMask | SubstructureNotifyMask);
    static std::atomic<long> tokens = 0;
    const long token = ++tokens;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = Window(window);
    request.xclient.message_type = connection.atom("WM_PROTOCOLS");
    request.xclient.format = 32;
    request.xclient.data.l[0] = ping;
    request.xclient.data.l[1] = token;
    request.xclient.data.l[2] = long(window);
    XSendEvent(display, Window(window), False, NoEventMask, &request);
    bool answered = false;
    if (connection.sync()) {  // false when the window has gone
        const auto deadline = Clock::now() + bound;
        while (!answered) {
            while (!answered && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                answered = event.type == ClientMessage && event.xclient.data.l[0] == ping &&
                           event.xclient.data.l[1] == token && uint64_t(event.xclient.data.l[2]) == window;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (answered || left.count() <= 0) break;
            pollfd waiting{ConnectionNumber(display), POLLIN, 0};
            poll(&waiting, 1, int(left.count()));
        }
    }
    XSelectInput(display, connection.root(), NoEventMask);
    connection.sync();
    return answered;
}

}  // namespace drovane::WindowPing
