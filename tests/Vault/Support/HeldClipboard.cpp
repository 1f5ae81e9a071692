#include "HeldClipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

#include "Platform/X11Connection.h"
#include "WaitUntil.h"

namespace drovane::test {

HeldClipboard::HeldClipboard(const QString& type, QByteArray data, Holding holding)
    : type_(type.toUtf8()), data_(std::move(data)), holding_(holding), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { serve(); });
    waitUntil([&] { return started_.load(); });
}

HeldClipboard::~HeldClipboard() {
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
}

void HeldClipboard::answer() {
    answering_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
}

void HeldClipboard::serve() {
    const std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) {
        started_ = true;
        return;
    }
    Display* display = connection->display();
    const Window window = XCreateSimpleWindow(display, connection->root(), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = connection->atom("CLIPBOARD"), targets = connection->atom("TARGETS"),
               offered = connection->atom(type_.constData());
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    owns_ = XGetSelectionOwner(display, clipboard) == window;
    started_ = true;

    std::vector<XSelectionRequestEvent> held;
    auto reply = [&](const XSelectionRequestEvent& request) {
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.time = request.time;
        notify.xselection.property = request.property;
        if (request.target == targets) {
            const Atom types[] = {targets, offered};
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(types), 2);
        } else if (request.target == offered) {
            XChangeProperty(display, request.requestor, request.property, offered, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data_.constData()), int(data_.size()));
        } else {
            notify.xselection.property = None;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &notify);
        connection->sync();  // a requestor gone meanwhile is an error counted and forgotten
    };
    while (!stopping_) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionRequest) continue;
            ++requests_;
            if (holding_ == Holding::onlyData && event.xselectionrequest.target != offered)
                reply(event.xselectionrequest);
            else
                held.push_back(event.xselectionrequest);
        }
        if (answering_ && !held.empty()) {
            for (const XSelectionRequestEvent& request : held) reply(request);
            held.clear();
            continue;  // the replies' round trips may have queued the next request
        }
        XFlush(display);
        pollfd ready[] = {{ConnectionNumber(display), POLLIN, 0}, {wake_, POLLIN, 0}};
        ::poll(ready, 2, -1);
        uint64_t count = 0;
        [[maybe_unused]] ssize_t drained = ::read(wake_, &count, sizeof count);
    }
    XSetSelectionOwner(display, clipboard, None, CurrentTime);
    XSync(display, False);
}

}  // namespace drovane::test
