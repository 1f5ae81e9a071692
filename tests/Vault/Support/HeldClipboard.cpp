/*
 * Runs an X clipboard owner on a thread of its own. The constructor starts serve() and waits until
 * it has tried to take the clipboard. The destructor sets stopping_ and writes the eventfd so
 * serve() leaves its poll, gives the clipboard up and returns. serve() drains X events: it answers
 * or holds each SelectionRequest, follows requesting windows for their destruction and property
 * deletions, and sends the next piece of an INCR list on each deletion. The test thread reaches it
 * only through atomics, the mutex-guarded answerOldest_ and requestors_, and eventfd writes that
 * wake the poll.
 */
#include "HeldClipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "Platform/X11Connection.h"
#include "WaitUntil.h"

namespace drovane::test {

HeldClipboard::HeldClipboard(const QString& type, QByteArray data, Holding holding)
    : HeldClipboard(type, std::move(data), holding, TypeList{}) {}

HeldClipboard::HeldClipboard(const QString& type, QByteArray data, Holding holding, TypeList list)
    : type_(type.toUtf8()),
      data_(std::move(data)),
      holding_(holding),
      list_(list),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { serve(); });
    // serve() sets started_ after owns_, or alone when no connection opened, so once this wait
    // succeeds owns() reflects the attempt.
    waitUntil([&] { return started_.load(); });
}

HeldClipboard::~HeldClipboard() {
    // Set before the eventfd write, so the loop woken by it sees the flag at its next check and
    // ends.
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

// serve() takes this only while a request is held, so a call made before any request arrives stays
// pending until one does.
void HeldClipboard::answerOldest(const QByteArray& data) {
    {
        std::lock_guard lock(mutex_);
        answerOldest_ = data;
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
}

std::vector<uint64_t> HeldClipboard::requestors() const {
    std::lock_guard lock(mutex_);
    return requestors_;
}

void HeldClipboard::serve() {
    const std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) {
        started_ = true;
        return;
    }
    Display* display = connection->display();
    // A 1x1 window, never mapped; it serves only as the selection owner and requestors' reply
    // address.
    const Window window = XCreateSimpleWindow(display, connection->root(), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = connection->atom("CLIPBOARD"), targets = connection->atom("TARGETS"),
               offered = connection->atom(type_.constData()), incr = connection->atom("INCR");
    // The list of types, the made-up ones made in one go (at most madeUpTypes of them, repeated after that).
    std::vector<Atom> types(size_t(list_.typesBefore) + 2, None);
    {
        std::vector<std::string> names;
        // Only up to madeUpTypes distinct names are interned in the single XInternAtoms call,
        // which fills slots 1 onward.
        for (int i = 0; i < std::min(list_.typesBefore, madeUpTypes); ++i)
            names.push_back("application/x-held-type-" + std::to_string(i));
        std::vector<char*> pointers;
        for (std::string& name : names) pointers.push_back(name.data());
        if (!names.empty()) XInternAtoms(display, pointers.data(), int(pointers.size()), False, types.data() + 1);
        // Fills the rest by repeating the interned atoms: with 5002 types before, types[5001]
        // takes types[1] and types[5002] takes types[2].
        for (size_t i = names.size(); i < size_t(list_.typesBefore); ++i) types[1 + i] = types[1 + i % names.size()];
        types.front() = targets;
        types.back() = offered;
        if (list_.unnamedType) types.insert(types.begin() + 1, Atom(0x7FFFFF0));  // far past the atoms made so far
    }
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    // Ownership is read back rather than assumed, since another client may hold the clipboard by
    // then.
    owns_ = XGetSelectionOwner(display, clipboard) == window;
    started_ = true;

    std::set<Window> requestors;  // followed: their going, and the deletions that ask for a list's next piece
    // A window is followed once; the sync surfaces an error when it was destroyed before the
    // selection took effect, and such a window is never counted in requestorsOpen_.
    auto follow = [&](Window requestor) {
        if (!requestors.insert(requestor).second) return;
        XSelectInput(display, requestor, StructureNotifyMask | PropertyChangeMask);
        if (connection->sync())
            ++requestorsOpen_;
        else
            requestors.erase(requestor);  // gone already
    };
    struct Sending {  // a list sent in pieces
        Window requestor;
        Atom property;
        size_t next;  // the first type not sent yet
    };
    std::vector<Sending> sending;
    auto sendPiece = [&](Sending& list) {
        // Each piece carries pieceBytes/4 atoms, at least 1. With pieceBytes 100 and 30 types, the
        // pieces hold 25 and then 5, and an empty piece ends the transfer.
        const size_t count = std::min(types.size() - list.next, std::max<size_t>(list_.pieceBytes / 4, 1));
        XChangeProperty(display, list.requestor, list.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types.data() + list.next), int(count));
        list.next += count;
        connection->sync();
    };

    std::vector<XSelectionRequestEvent> held;
    std::set<std::pair<Window, Atom>> answered;  // the answers put on requestors' windows, until deleted there
    auto reply = [&](const XSelectionRequestEvent& request, const QByteArray& data) {
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.time = request.time;
        notify.xselection.property = request.property;
        // Only the TARGETS list goes in pieces: the INCR property announces its byte size, and the
        // first piece follows once the requestor deletes that property.
        if (request.target == targets && list_.pieceBytes > 0) {
            const long size = long(types.size() * 4);
            XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            sending.push_back({request.requestor, request.property, 0});
        } else if (request.target == targets) {
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
        } else if (request.target == offered) {
            XChangeProperty(display, request.requestor, request.property, offered, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
            // Remembered so the requestor's deletion of this property is counted in
            // answersDeleted_; TARGETS answers are not counted.
            answered.insert({request.requestor, request.property});
        } else {
            // Any other target is refused with a None property in the notification.
            notify.xselection.property = None;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &notify);
        connection->sync();  // a requestor gone meanwhile is an error counted and forgotten
    };
    while (!stopping_) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // Only windows this owner followed change the count and time; any INCR list still
            // going to the destroyed window is dropped.
            if (event.type == DestroyNotify) {
                const Window gone = event.xdestroywindow.window;
                if (requestors.erase(gone)) {
                    requestorGone_ = std::chrono::steady_clock::now().time_since_epoch().count();
                    --requestorsOpen_;
                }
                std::erase_if(sending, [&](const Sending& list) { return list.requestor == gone; });
                continue;
            }
            // A deletion of a data answer is counted once, since the pair leaves the set; a later
            // answer to the same property adds it again.
            if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete &&
                answered.erase({event.xproperty.window, event.xproperty.atom})) {
                ++answersDeleted_;
                continue;
            }
            if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
                // The requestor took the last piece (or the INCR property): the next one, and an empty one at the end.
                for (auto list = sending.begin(); list != sending.end(); ++list) {
                    // Matches the deleting window and property to their list; a deletion that
                    // matches none is ignored.
                    if (list->requestor != event.xproperty.window || list->property != event.xproperty.atom) continue;
                    const bool ended = list->next == types.size();
                    if (ended)
                        XChangeProperty(display, list->requestor, list->property, XA_ATOM, 32, PropModeReplace, nullptr,
                                        0);
                    else
                        sendPiece(*list);
                    if (ended) sending.erase(list);
                    break;
                }
                continue;
            }
            if (event.type != SelectionRequest) continue;
            {
                std::lock_guard lock(mutex_);
                requestors_.push_back(event.xselectionrequest.requestor);
            }
            ++requests_;
            follow(event.xselectionrequest.requestor);
            // When holding only data, requests for other targets such as TARGETS are answered at
            // once with data_; data requests are held.
            if (holding_ == Holding::onlyData && event.xselectionrequest.target != offered)
                reply(event.xselectionrequest, data_);
            else
                held.push_back(event.xselectionrequest);
        }
        std::optional<QByteArray> oldest;
        {
            std::lock_guard lock(mutex_);
            // Taken only when something is held to receive it.
            if (!held.empty()) oldest = std::exchange(answerOldest_, std::nullopt);
        }
        if (oldest) {
            reply(held.front(), *oldest);
            held.erase(held.begin());
            // Back to the top to drain events queued by the reply's round trip before polling
            // again.
            continue;
        }
        if (answering_ && !held.empty()) {
            // With answering_ set, later requests are still pushed to held and answered here on
            // the next pass.
            for (const XSelectionRequestEvent& request : held) reply(request, data_);
            held.clear();
            continue;  // the replies' round trips may have queued the next request
        }
        // Requests buffered by Xlib must reach the server before blocking, or the replies they
        // carry would wait with the poll.
        XFlush(display);
        pollfd ready[] = {{ConnectionNumber(display), POLLIN, 0}, {wake_, POLLIN, 0}};
        ::poll(ready, 2, -1);
        uint64_t count = 0;
        // Resets the eventfd's counter so the next poll blocks; with the descriptor nonblocking,
        // the read just fails when nothing was written.
        [[maybe_unused]] ssize_t drained = ::read(wake_, &count, sizeof count);
    }
    XSetSelectionOwner(display, clipboard, None, CurrentTime);
    // Synced so the release reaches the server before serve() returns and the destructor's join
    // completes.
    XSync(display, False);
}

}  // namespace drovane::test
