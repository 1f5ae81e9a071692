/*
 * Answers a drag source with an XDND XdndFinished client message over Qt's own xcb connection, at
 * most once per drop. Moving a drop carries the pending answer to the new object and closes the
 * old one, so only one object can send it.
 */
#include "Platform/X11Drop.h"

// Qt before xcb, whose names Qt's headers use too.
// clang-format off
#include <QGuiApplication>
#include <xcb/xcb.h>
// clang-format on

#include <cstdlib>
#include <utility>

namespace drovane {

namespace {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t finishedAtom(xcb_connection_t* connection) {
    // The atom is interned on the first call, over that call's connection, and kept for the rest
    // of the process. A failed lookup stays XCB_ATOM_NONE.
    static const xcb_atom_t atom = [connection] {
        const char name[] = "XdndFinished";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_atom_t interned = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return interned;
    }();
    return atom;
}

}  // namespace

X11Drop::X11Drop(DropOffer offer, uint32_t window, uint32_t action)
    : offer_(std::move(offer)), window_(window), action_(action) {}

X11Drop::~X11Drop() { finish(false); }

X11Drop::X11Drop(X11Drop&& other) noexcept
    : offer_(std::move(other.offer_)),
      window_(other.window_),
      action_(other.action_),
      open_(std::exchange(other.open_, false)) {}

X11Drop& X11Drop::operator=(X11Drop&& other) noexcept {
    if (this == &other) return *this;
    // The drop this object held is refused before it takes over the other one.
    finish(false);
    offer_ = std::move(other.offer_);
    window_ = other.window_;
    action_ = other.action_;
    open_ = std::exchange(other.open_, false);
    return *this;
}

void X11Drop::finish(bool accepted) {
    // The drop is closed before anything is sent, so it also counts as answered when Qt has no X11
    // connection.
    if (!std::exchange(open_, false)) return;
    xcb_connection_t* connection = qtConnection();
    if (!connection) return;
    xcb_client_message_event_t finished{};
    finished.response_type = XCB_CLIENT_MESSAGE;
    finished.format = 32;
    finished.window = offer_.source;
    finished.type = finishedAtom(connection);
    finished.data.data32[0] = window_;
    finished.data.data32[1] = accepted ? 1 : 0;
    // A refused drop carries no action.
    finished.data.data32[2] = accepted ? action_ : uint32_t(XCB_ATOM_NONE);
    xcb_send_event(connection, 0, offer_.source, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&finished));
    xcb_flush(connection);
}

}  // namespace drovane
