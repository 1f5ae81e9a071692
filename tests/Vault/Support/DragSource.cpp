/*
 * Runs another program's XDND drag on a thread of its own. The constructor starts serve() and
 * waits until it has opened its X connection, made its window and taken XdndSelection, or found no
 * X server. dragTo() and drop() queue a Command under the mutex and write to the eventfd, which
 * wakes serve() from poll. Each turn, serve() turns queued commands into client messages to the
 * target, handles the X events that came (status, finish, selection requests, requestors going,
 * property deletions) and sends each trickle's due byte. The counters and the answer are atomics
 * that this thread writes and the test's thread reads.
 */
#include "DragSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <vector>

#include "Platform/X11Connection.h"
#include "WaitUntil.h"

namespace drovane::test {

namespace {

using Clock = std::chrono::steady_clock;

// The XDND version spoken.
constexpr unsigned long version = 5;
// A trickle's pace.
constexpr auto trickleInterval = std::chrono::seconds(1);

}  // namespace

// The eventfd is non-blocking so that the drain at the end of each turn of serve() returns at once
// when nothing was written. Waiting on started_ settles window_ (set, or 0 when no X server was
// reached) before the constructor returns, so ready() is right at once.
DragSource::DragSource(Offer offer) : offer_(std::move(offer)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { serve(); });
    waitUntil([&] { return started_.load(); });
}

DragSource::~DragSource() {
    // stopping_ is set before the wake so that the thread, woken from poll, leaves its loop at the
    // next check; join() then waits until it has given up the selection.
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
}

// The command is queued under the lock before the eventfd's counter is raised. Several writes
// before the thread wakes add up, and one read drains them all.
void DragSource::ask(Command command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(command);
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
}

void DragSource::dragTo(uint64_t window, QPoint screen) {
    // Reset here, in the test's thread, so that answer() reads none until the target's status
    // after this move comes.
    answer_ = Answer::none;
    ask({false, window, screen});
}

// A drop carries no window or point: it goes to the target of the last move.
void DragSource::drop() { ask({true, 0, {}}); }

void DragSource::serve() {
    const std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) {
        // started_ is still set so the constructor stops waiting; window_ stays 0.
        started_ = true;
        return;
    }
    Display* display = connection->display();
    // A 1×1 window, never mapped, names the source in its XDND messages and owns the selection;
    // PropertyChangeMask lets now() see the server's stamp.
    const Window window = XCreateSimpleWindow(display, connection->root(), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    const Atom selection = connection->atom("XdndSelection"), incr = connection->atom("INCR"),
               targets = connection->atom("TARGETS"), copy = connection->atom("XdndActionCopy"),
               enter = connection->atom("XdndEnter"), position = connection->atom("XdndPosition"),
               statusAtom = connection->atom("XdndStatus"), dropAtom = connection->atom("XdndDrop"),
               finishedAtom = connection->atom("XdndFinished"), stamp = connection->atom("DROVANE_TEST_STAMP");
    std::vector<Atom> types;
    for (const QString& type : offer_.types) types.push_back(connection->atom(type.toUtf8().constData()));
    // Only with more than three types does the window carry XdndTypeList; XdndEnter names the
    // first three itself.
    if (types.size() > 3)
        XChangeProperty(display, window, connection->atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));

    // The server's time now: a change of our window's property, which it stamps.
    auto now = [&] {
        // Appending no elements changes nothing, but the server still sends PropertyNotify with
        // its time. XWindowEvent blocks until that event and leaves other events queued.
        XChangeProperty(display, window, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(display, window, PropertyChangeMask, &event);
        return event.xproperty.time;
    };
    XSetSelectionOwner(display, selection, window, now());
    // window_ is stored before started_, so the constructor, once it sees started_, sees the
    // window too.
    window_ = window;
    started_ = true;

    // The five longs go into data.l; a shorter list leaves the rest zero, since message is
    // value-initialised. XFlush sends it now rather than at the loop's next flush.
    auto send = [&](Window target, Atom type, std::initializer_list<long> data) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = target;
        message.xclient.message_type = type;
        message.xclient.format = 32;
        std::copy(data.begin(), data.end(), message.xclient.data.l);
        XSendEvent(display, target, False, NoEventMask, &message);
        XFlush(display);
    };

    Window target = None;
    bool entered = false;
    Time dropTime = CurrentTime;
    bool dropped = false;
    std::set<Window> requestors;  // followed: their going, and the deletions that ask for a trickle's next byte
    // One INCR transfer to one requestor's property: sent counts the bytes sent, and after the
    // last byte an empty piece ends it.
    struct Trickle {
        Window requestor;
        Atom property, type;
        int sent = 0;
        bool waiting = true;  // for the requestor to take the last piece
        bool ended = false;   // the empty piece that ends it was sent
        Clock::time_point due{};
    };
    std::vector<Trickle> trickles;

    // Each requestor is followed once. A failed sync() is taken to mean its window was gone
    // already, so requestorsOpen_ counts only windows whose DestroyNotify can still come.
    auto follow = [&](Window requestor) {
        if (!requestors.insert(requestor).second) return;
        XSelectInput(display, requestor, StructureNotifyMask | PropertyChangeMask);
        if (connection->sync())
            ++requestorsOpen_;
        else
            requestors.erase(requestor);  // gone already
    };
    // The notify echoes the request, and a property of None in it refuses. Before drop(), dropTime
    // is CurrentTime, so a request carrying a real time is refused first, whatever it asks for.
    auto answer = [&](const XSelectionRequestEvent& request) {
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.time = request.time;
        notify.xselection.property = request.property;
        const bool offered = std::find(types.begin(), types.end(), request.target) != types.end();
        if (request.time != dropTime) {
            ++requestsAtOtherTimes_;
            notify.xselection.property = None;
        } else if (request.target == targets) {
            std::vector<Atom> list = types;
            list.push_back(targets);
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        } else if (!offered) {
            notify.xselection.property = None;
        } else if (offer_.sending == Sending::never) {
            // With never, no SelectionNotify is sent, and the requestor is left waiting.
            return;
        } else if (offer_.sending == Sending::atOnce) {
            XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offer_.data.constData()), int(offer_.data.size()));
            bytesSent_ += offer_.data.size();
        } else {
            // The INCR announcement is followed by bytes only for trickle, so gigabyteAnnounced
            // sends none of the gigabyte it announces.
            const long announced = offer_.sending == Sending::gigabyteAnnounced ? long(1) << 30 : offer_.data.size();
            XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&announced), 1);
            if (offer_.sending == Sending::trickle)
                trickles.push_back({request.requestor, request.property, request.target});
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &notify);
        connection->sync();  // a requestor gone meanwhile is an error counted and forgotten
    };
    // Sends the byte at offset sent, or, once all have gone, the empty piece; data of 3 bytes
    // takes four pieces. waiting is set again, so the next piece waits for this one to be deleted.
    auto trickle = [&](Trickle& piece) {
        const bool ended = piece.sent == offer_.data.size();
        XChangeProperty(display, piece.requestor, piece.property, piece.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offer_.data.constData() + piece.sent), ended ? 0 : 1);
        if (!ended) {
            ++piece.sent;
            ++bytesSent_;
        }
        piece.ended = ended;
        piece.waiting = true;
        connection->sync();
    };

    while (!stopping_) {
        std::deque<Command> commands;
        {
            std::lock_guard lock(mutex_);
            // Swapping takes the whole queue in one step and leaves commands_ empty, so ask() is
            // held up only briefly.
            commands.swap(commands_);
        }
        for (const Command& command : commands) {
            if (command.drop) {
                dropTime = now();
                dropTime_ = uint32_t(dropTime);
                dropped = true;
                send(target, dropAtom, {long(window), 0, long(dropTime)});
                continue;
            }
            // A move to another window enters it first; further moves over the same window send
            // XdndPosition alone.
            if (target != command.window) entered = false;
            target = command.window;
            if (!entered) {
                // The version goes in the top byte of the second long; its lowest bit says whether
                // XdndTypeList must be read.
                const long more = types.size() > 3 ? 1 : 0;
                send(target, enter,
                     {long(window), long(version << 24) | more, long(types.size() > 0 ? types[0] : None),
                      long(types.size() > 1 ? types[1] : None), long(types.size() > 2 ? types[2] : None)});
                entered = true;
            }
            // x fills the high and y the low 16 bits of one long: (300, 200) becomes 300 << 16 |
            // 200 = 19661000.
            send(target, position,
                 {long(window), 0, long(command.screen.x()) << 16 | long(command.screen.y()), long(now()), long(copy)});
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == statusAtom) {
                // Bit 0 of the status's second long says whether the target will accept the drop.
                answer_ = (event.xclient.data.l[1] & 1) ? Answer::accepted : Answer::refused;
            } else if (event.type == ClientMessage && event.xclient.message_type == finishedAtom) {
                taken_ = (event.xclient.data.l[1] & 1) != 0;
                finished_ = true;
            } else if (event.type == SelectionRequest && event.xselectionrequest.selection == selection) {
                ++requests_;
                if (!dropped) ++requestsBeforeDrop_;
                follow(event.xselectionrequest.requestor);
                answer(event.xselectionrequest);
            } else if (event.type == DestroyNotify && requestors.erase(event.xdestroywindow.window)) {
                --requestorsOpen_;
                std::erase_if(trickles,
                              [&](const Trickle& piece) { return piece.requestor == event.xdestroywindow.window; });
            } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
                for (Trickle& piece : trickles)
                    if (piece.requestor == event.xproperty.window && piece.property == event.xproperty.atom &&
                        piece.waiting) {
                        piece.waiting = false;
                        piece.due = Clock::now() + trickleInterval;
                    }
            }
        }
        // timeout stays -1, so poll waits without end unless some trickle falls due later. A
        // trickle already due is sent here.
        int timeout = -1;
        for (Trickle& piece : trickles) {
            if (piece.waiting) continue;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(piece.due - Clock::now()).count();
            if (left <= 0) {
                trickle(piece);
                continue;
            }
            timeout = timeout < 0 ? int(left) : std::min(timeout, int(left));
        }
        // Drops the trickles whose ending piece was sent.
        std::erase_if(trickles, [](const Trickle& piece) { return piece.ended; });
        XFlush(display);
        pollfd ready[] = {{ConnectionNumber(display), POLLIN, 0}, {wake_, POLLIN, 0}};
        ::poll(ready, 2, XPending(display) > 0 ? 0 : timeout);
        uint64_t count = 0;
        // Reading resets the eventfd's counter, so the next poll waits for a new write.
        [[maybe_unused]] ssize_t drained = ::read(wake_, &count, sizeof count);
    }
    XSetSelectionOwner(display, selection, None, CurrentTime);
    // XSync makes the server see the selection given up before join() in the destructor returns.
    XSync(display, False);
}

}  // namespace drovane::test
