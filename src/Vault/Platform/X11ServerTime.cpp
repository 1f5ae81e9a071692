#include "Platform/X11ServerTime.h"

// Qt before Xlib, whose macros (Bool, Status, None) break Qt's headers.
// clang-format off
#include <QGuiApplication>
#include <memory>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

#include "Platform/X11Connection.h"

namespace drovane::X11ServerTime {
namespace {

// An unmapped window whose property changes the server reports with its time.
struct Clock {
    std::unique_ptr<X11Connection> connection;
    Window window = 0;
    Atom property = 0;
};

Clock* clock() {
    static Clock* made = []() -> Clock* {
        const bool onX11 = qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        auto connection = onX11 ? X11Connection::open() : nullptr;
        if (!connection) return nullptr;
        auto* clock = new Clock;  // kept for the life of the program
        clock->window = XCreateSimpleWindow(connection->display(), connection->root(), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(connection->display(), clock->window, PropertyChangeMask);
        clock->property = connection->atom("_DROVANE_SERVER_TIME");
        clock->connection = std::move(connection);
        return clock;
    }();
    return made;
}

}  // namespace

std::optional<uint32_t> now() {
    Clock* clock = X11ServerTime::clock();
    if (!clock) return std::nullopt;
    Display* display = clock->connection->display();
    // Appending nothing changes no value, but the server still reports the change, stamped with its time.
    XChangeProperty(display, clock->window, clock->property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, clock->window, PropertyChangeMask, &event);
    return uint32_t(event.xproperty.time);
}

}  // namespace drovane::X11ServerTime
