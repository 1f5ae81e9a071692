#include "Platform/X11Drops.h"

// Qt before xcb, whose names Qt's headers use too.
// clang-format off
#include <QDropEvent>
#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>
// clang-format on

#include <cstdlib>
#include <cstring>

#include "Platform/DroppedData.h"
#include "Platform/X11Drop.h"

namespace drovane {

namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

X11Drops::X11Drops(QObject* parent) : QObject(parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    xcb_connection_t* connection = x11->connection();
    enter_ = intern(connection, "XdndEnter");
    leave_ = intern(connection, "XdndLeave");
    drop_ = intern(connection, "XdndDrop");
    copy_ = intern(connection, "XdndActionCopy");
    move_ = intern(connection, "XdndActionMove");
    link_ = intern(connection, "XdndActionLink");
    qGuiApp->installNativeEventFilter(this);
    qGuiApp->installEventFilter(this);
}

X11Drops::~X11Drops() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

// The drag and drop messages our windows receive from other programs, before Qt handles them.
bool X11Drops::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->format != 32) return false;
    uint32_t* data = client->data.data32;
    if (client->type == enter_) {
        // Up to three types in the message, or, with the first bit set, more listed on the source's window.
        drag_.emplace();
        drag_->offer.source = data[0];
        drag_->offer.listed = (data[1] & 1) != 0;
        for (int i = 2; i < 5; ++i)
            if (data[i] != XCB_ATOM_NONE) drag_->offer.types.push_back(data[i]);
    } else if (client->type == leave_) {
        drag_.reset();
    } else if (client->type == drop_) {
        // Qt would read the data now, on this thread, before it answers the source: it is told of a leave instead,
        // and forgets the drag. A drop of another drag than the one followed is refused.
        Drag dropped;
        if (drag_ && drag_->offer.source == data[0]) dropped = std::move(*drag_);
        dropped.offer.source = data[0];
        dropped.offer.time = data[2];
        drag_.reset();
        client->type = leave_;
        data[1] = data[2] = data[3] = data[4] = 0;
        // Once Qt has handled the leave, its widgets as they are after it.
        QMetaObject::invokeMethod(
            this, [this, dropped, window = client->window] { deliver(dropped, window); }, Qt::QueuedConnection);
    }
    return false;
}

bool X11Drops::eventFilter(QObject* watched, QEvent* event) {
    if (!drag_ || (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove)) return false;
    auto* move = static_cast<QDragMoveEvent*>(event);
    if (move->source()) return false;  // a drag within this program, which Qt drops itself
    if (watched->isWindowType()) {
        // The window takes it to the widget under it: handled here first, to learn whether one took it.
        drag_->formats = move->mimeData()->formats();
        watched->event(event);
        if (drag_) {
            drag_->accepted = move->isAccepted();
            drag_->action = actionAtom(move->dropAction());
        }
        return true;
    }
    if (watched->isWidgetType()) {
        drag_->target = static_cast<QWidget*>(watched);
        drag_->position = move->position();
    }
    return false;
}

void X11Drops::deliver(const Drag& drag, uint32_t window) {
    X11Drop drop(drag.offer, window, drag.action);
    if (!drag.accepted || !drag.target) return;  // refused as it goes
    DroppedData data(drag.formats, std::move(drop));
    const Qt::DropAction action = drag.action == move_   ? Qt::MoveAction
                                  : drag.action == link_ ? Qt::LinkAction
                                                         : Qt::CopyAction;
    // A widget receives a drop once it took the drag entering it: Qt's leave made it forget the one before.
    QDragEnterEvent enter(drag.position.toPoint(), action, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(drag.target, &enter);
    if (!enter.isAccepted()) return;
    QDropEvent event(drag.position, action, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(drag.target, &event);
}

uint32_t X11Drops::actionAtom(Qt::DropAction action) const {
    switch (action) {
        case Qt::MoveAction:
            return move_;
        case Qt::LinkAction:
            return link_;
        default:
            return copy_;
    }
}

}  // namespace drovane
