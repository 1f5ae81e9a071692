#include "Platform/X11SelectionReader.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sodium.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Platform/FileDescriptor.h"

namespace drovane {

namespace {

// Asked for a piece at a time, in the 32-bit units the protocol counts in: 1 MiB.
constexpr long pieceUnits = 1 << 18;

// Makes a descriptor readable when the caller cancels, so that a wait on the X connection wakes for it.
struct WakeUp {
    int fd;
    void operator()() const noexcept {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }
};

}  // namespace

struct X11SelectionReader::Transfer {
    Display* display;
    Window window;
    Atom clipboard;
    Atom property;
    const std::stop_token& cancel;
    FileDescriptor wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::stop_callback<WakeUp> wakeOnCancel{cancel, WakeUp{wake.get()}};
    Window owner = None;  // the clipboard's owner, whose going is watched

    enum class Wait { event, cancelled, silent };

    // What a wait that brought no answer comes to.
    static Outcome outcomeOf(Wait wait) {
        if (wait == Wait::cancelled) return Outcome::cancelled;
        return wait == Wait::silent ? Outcome::silent : Outcome::refused;
    }

    // Waits for the next event `wanted` takes, dropping the others (the owner's earlier property changes among them).
    template <typename Wanted>
    Wait waitFor(Wanted wanted, XEvent& event) {
        const auto deadline = std::chrono::steady_clock::now() + ownerPatience;
        for (;;) {
            while (XPending(display) > 0) {
                XNextEvent(display, &event);
                if (wanted(event)) return Wait::event;
                if (event.type == DestroyNotify && owner != None && event.xdestroywindow.window == owner)
                    return Wait::silent;
            }
            if (cancel.stop_requested()) return Wait::cancelled;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Wait::silent;
            pollfd ready[] = {{ConnectionNumber(display), POLLIN, 0}, {wake.get(), POLLIN, 0}};
            ::poll(ready, 2, static_cast<int>(left.count()) + 1);
        }
    }

    // Asks the clipboard's owner for its data in `target`, put into our property. `offered` says whether it was.
    Wait convert(Atom target, bool& offered) {
        // A program that ends while it sends says so by its window's going (a window gone already is an error the
        // connection counts and forgets).
        owner = XGetSelectionOwner(display, clipboard);
        if (owner != None) XSelectInput(display, owner, StructureNotifyMask);
        XConvertSelection(display, clipboard, target, property, window, CurrentTime);
        XEvent event;
        const Wait wait = waitFor(
            [this](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == window &&
                       e.xselection.selection == clipboard;
            },
            event);
        offered = wait == Wait::event && event.xselection.property != None;
        return wait;
    }

    struct Property {
        Atom type = None;  // None: there is no such property (yet)
        int format = 0;
        size_t bytes = 0;
    };

    Property examine() {
        Property found;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &found.type, &found.format,
                               &items, &after, &data) != Success)
            found.type = None;
        if (data) XFree(data);
        found.bytes = after;
        return found;
    }

    // The 32-bit number an INCR property holds: at least the size of the data to come.
    size_t lowerBound() {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        size_t bound = 0;
        if (XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                               &data) == Success &&
            format == 32 && items == 1 && data)
            bound = static_cast<size_t>(*reinterpret_cast<const unsigned long*>(data) & 0xFFFFFFFFu);
        if (data) XFree(data);
        return bound;
    }

    // Appends the property's bytes (8-bit items) to `data`, a piece at a time, and deletes it.
    bool take(Data& data, const Property& found) {
        if (found.format != 8 || found.bytes > data.bytes.size() - data.size) return false;
        for (long offset = 0;;) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* piece = nullptr;
            const bool read = XGetWindowProperty(display, window, property, offset, pieceUnits, True, AnyPropertyType,
                                                 &type, &format, &items, &after, &piece) == Success;
            const bool fits = read && format == 8 && items <= data.bytes.size() - data.size;
            if (fits) {
                std::memcpy(data.bytes.data() + data.size, piece, items);
                data.size += items;
                data.bytes.use(data.size);
            }
            if (piece) {
                if (read && format == 8) sodium_memzero(piece, items);
                XFree(piece);
            }
            if (!fits) return false;
            if (after == 0) return true;
            offset += static_cast<long>(items / 4);
        }
    }
};

std::unique_ptr<X11SelectionReader> X11SelectionReader::open(Selection selection) {
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) return nullptr;
    return std::unique_ptr<X11SelectionReader>(new X11SelectionReader(std::move(connection), selection));
}

X11SelectionReader::X11SelectionReader(std::unique_ptr<X11Connection> connection, Selection selection)
    : connection_(std::move(connection)),
      clipboard_(connection_->atom(selection == Selection::primary ? "PRIMARY" : "CLIPBOARD")),
      property_(connection_->atom("DROVANE_CLIPBOARD")),
      incr_(connection_->atom("INCR")) {
    Display* display = connection_->display();
    window_ = XCreateSimpleWindow(display, connection_->root(), 0, 0, 1, 1, 0, 0, 0);
    // The owner's pieces of a large transfer are told by changes of our property.
    XSelectInput(display, window_, PropertyChangeMask);
}

// Closing the connection destroys the window: an owner still sending to it stops at its next piece.
X11SelectionReader::~X11SelectionReader() = default;

X11SelectionReader::Targets X11SelectionReader::targets(std::stop_token cancel) {
    Display* display = connection_->display();
    Transfer transfer{display, window_, clipboard_, property_, cancel};
    bool offered = false;
    const Transfer::Wait wait = transfer.convert(connection_->atom("TARGETS"), offered);
    if (!offered) return {Transfer::outcomeOf(wait), {}};
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // A few hundred types at most: more are not read.
    const bool read = XGetWindowProperty(display, window_, property_, 0, 1024, True, AnyPropertyType, &type, &format,
                                         &items, &after, &data) == Success;
    std::vector<Atom> atoms;
    if (read && format == 32 && data) {
        const auto* listed = reinterpret_cast<const Atom*>(data);  // Xlib hands 32-bit items as longs
        atoms.assign(listed, listed + items);
    }
    if (data) XFree(data);
    if (!read || format != 32) return {Outcome::refused, {}};
    Targets targets{Outcome::read, {}};
    std::vector<std::string>& names = targets.names;
    if (atoms.empty()) return targets;
    std::vector<char*> texts(atoms.size(), nullptr);
    if (XGetAtomNames(display, atoms.data(), static_cast<int>(atoms.size()), texts.data()))
        for (char* text : texts) names.emplace_back(text ? text : "");
    for (char* text : texts)
        if (text) XFree(text);
    connection_->sync();  // an atom the owner made up that does not exist is an error, counted and forgotten here
    return targets;
}

X11SelectionReader::Data X11SelectionReader::read(const std::string& target, size_t mostBytes, std::stop_token cancel) {
    Display* display = connection_->display();
    Transfer transfer{display, window_, clipboard_, property_, cancel};
    Data data;
    auto ended = [&](Outcome outcome) {
        data.outcome = outcome;
        data.bytes = PageBlock();
        data.size = 0;
        return std::move(data);
    };
    auto tooLarge = [&] {
        XDeleteProperty(display, window_, property_);
        data.outcome = Data::Outcome::tooLarge;
        data.bytes = PageBlock();
        data.size = 0;
        return std::move(data);
    };
    bool offered = false;
    const Transfer::Wait wait = transfer.convert(connection_->atom(target.c_str()), offered);
    if (!offered) return ended(Transfer::outcomeOf(wait));
    Transfer::Property found = transfer.examine();
    // Room for the most that is read, mapped but untouched until the pieces arrive.
    data.bytes = PageBlock::map(std::max<size_t>(mostBytes, 1));
    if (data.bytes.empty()) return ended(Outcome::refused);

    if (found.type != incr_) {
        if (found.bytes > mostBytes) return tooLarge();
        if (!transfer.take(data, found)) return ended(Outcome::silent);
        data.outcome = Data::Outcome::read;
        return data;
    }
    // A large transfer: the property holds a lower bound of the size; deleting it asks for the first piece, and
    // deleting each piece for the next, until an empty one ends it.
    if (transfer.lowerBound() > mostBytes) return tooLarge();
    XDeleteProperty(display, window_, property_);
    for (;;) {
        XEvent event;
        const Transfer::Wait next = transfer.waitFor(
            [this](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == property_ &&
                       e.xproperty.state == PropertyNewValue;
            },
            event);
        if (next != Transfer::Wait::event) return ended(Transfer::outcomeOf(next));
        found = transfer.examine();
        if (found.type == None) continue;  // a change from before: no piece yet
        if (found.bytes == 0) {
            XDeleteProperty(display, window_, property_);
            XFlush(display);
            data.outcome = Data::Outcome::read;
            return data;
        }
        if (found.bytes > mostBytes - data.size) return tooLarge();
        if (!transfer.take(data, found)) return ended(Outcome::silent);
        XFlush(display);  // the deletion asks for the next piece
    }
}

}  // namespace drovane
