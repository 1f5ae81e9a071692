#include "Platform/DisplaySleepEvents.h"

// Qt before Xlib, whose macros (Bool, Status, None) break Qt's headers.
// clang-format off
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
// clang-format on

#include <cstdint>

namespace drovane {

DisplaySleepEvents::DisplaySleepEvents(QObject* parent) : SessionEvents(parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    int eventBase = 0, errorBase = 0;
    if (!display) {
        reason_ = QStringLiteral("Locking when the display sleeps needs an X11 session.");
        return;
    }
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        reason_ = QStringLiteral(
            "Locking when the display sleeps needs the X server's screen-saver extension, which is missing.");
        return;
    }
    // Qt reads the connection's events, so the notifications reach its native event filters, not Xlib's queue.
    notifyEventType_ = eventBase + ScreenSaverNotify;
    QCoreApplication::instance()->installNativeEventFilter(this);
    XScreenSaverSelectInput(display, DefaultRootWindow(display), ScreenSaverNotifyMask);
    XFlush(display);
}

DisplaySleepEvents::~DisplaySleepEvents() {
    if (notifyEventType_ >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool DisplaySleepEvents::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    // The event as it came over the wire: its type (the top bit marks one sent by a client), then the saver's state.
    const auto* bytes = static_cast<const std::uint8_t*>(message);
    if ((bytes[0] & 0x7f) == notifyEventType_ && bytes[1] == ScreenSaverOn) emit lockRequested(Reason::displaySleep);
    return false;
}

}  // namespace drovane
