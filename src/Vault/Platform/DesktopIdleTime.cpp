/*
 * Provides the screen-saver extension's idle time through Qt's X11 connection. The constructor
 * checks for that connection and for the extension, and records why idle time is unavailable or,
 * under XWayland, what it misses. idleSeconds() asks the server afresh on each call.
 */
#include "Platform/DesktopIdleTime.h"

// Qt before Xlib, whose macros (Bool, Status, None) break Qt's headers.
// clang-format off
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
// clang-format on

#include "Platform/DesktopSession.h"

namespace drovane {

DesktopIdleTime::DesktopIdleTime() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    int eventBase = 0, errorBase = 0;
    if (!display) {
        reason_ = QStringLiteral("Locking when idle needs an X11 session; this desktop does not report idle time.");
    } else if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        reason_ = QStringLiteral("Locking when idle needs the X server's screen-saver extension, which is missing.");
    } else {
        display_ = display;
        if (DesktopSession::runsThroughXWayland()) limitation_ = throughXWaylandText;
    }
}

std::optional<double> DesktopIdleTime::idleSeconds() {
    if (!display_) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<double> seconds;
    // The extension reports milliseconds, so an idle of 90500 gives 90.5; a failed query leaves
    // the result empty, and the info is freed either way.
    if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info)) seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

}  // namespace drovane
