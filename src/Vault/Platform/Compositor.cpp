#include "Platform/Compositor.h"

#include <QByteArray>
#include <QGuiApplication>

// Xlib's macros (Bool, Status, None, ...) clash with Qt's names, so it comes after every Qt header.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace drovane::Compositor {

bool isActive() {
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return true;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, selection) != None;
}

}  // namespace drovane::Compositor
