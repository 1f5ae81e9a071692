#include "Platform/X11SelectionReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sodium.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "Platform/FileDescriptor.h"

namespace drovane {

namespace {

// Asked for a piece at a time, in the 32-bit units the protocol counts in: 1 MiB.
constexpr long pieceUnits = 1 << 18;
// The names of the offered types asked of the server in one go.
constexpr size_t namesAtOnce = 1024;

// Makes a descriptor readable when the caller cancels, so that a wait on the X connection wakes for it.
struct WakeUp {
    int fd;
    void operator()() const noexcept {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }
};

// The names of the properties owners are asked to put their answers in, "_DROVANE_SELECTION_<process>_<number>",
// one a reader at a time. A name is given out again only once no answer asked into it may still come (one whose
// answer may, is never given again): so a late answer reaches no later request's property, whichever of our windows
// it comes to. Names are reused rather than made anew for each request because an X server keeps every name it has
// been told until it ends.
class PropertyNames {
  public:
    static uint64_t take() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return next_++;
        const uint64_t number = free_.back();
        free_.pop_back();
        return number;
    }
    static void giveBack(uint64_t number) {
        std::lock_guard lock(mutex_);
        free_.push_back(number);
    }
    static std::string name(uint64_t number) {
        return "_DROVANE_SELECTION_" + std::to_string(::getpid()) + "_" + std::to_string(number);
    }

  private:
    static inline std::mutex mutex_;
    static inline std::vector<uint64_t> free_;
    static inline uint64_t next_ = 0;
};

}  // namespace

struct X11SelectionReader::Property {
    Atom type = None;  // None: there is no such property (yet)
    int format = 0;
    size_t bytes = 0;
};

struct X11SelectionReader::Transfer {
    X11SelectionReader& reader;
    Display* display;
    Window window;
    Atom property;  // where the owner is asked to put its answer
    const std::stop_token& cancel;
    FileDescriptor wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::stop_callback<WakeUp> wakeOnCancel{cancel, WakeUp{wake.get()}};
    Window owner = None;  // the selection's owner, whose going is watched
    // The owner has nothing more to send for this request: it refused, or all it sent was taken.
    bool settled = false;

    Transfer(X11SelectionReader& reader, const std::stop_token& cancel)
        : reader(reader),
          display(reader.connection_->display()),
          window(reader.window_),
          property(reader.answerProperty()),
          cancel(cancel) {}
    // A request the owner may still answer leaves its property to that answer.
    ~Transfer() {
        if (!settled) reader.propertyAwaited_ = true;
    }

    enum class Wait { event, cancelled, silent };

    // What a wait that brought no answer comes to.
    static Outcome outcomeOf(Wait wait) {
        if (wait == Wait::cancelled) return Outcome::cancelled;
        return wait == Wait::silent ? Outcome::silent : Outcome::refused;
    }

    // Waits for the next event `wanted` takes, dropping the others (the owner's earlier property changes, and
    // answers to other requests, among them).
    template <typename Wanted>
    Wait waitFor(Wanted wanted, XEvent& event) {
        const auto deadline = std::chrono::steady_clock::now() + ownerPatience;
        for (;;) {
            while (XPending(display) > 0) {
                XNextEvent(display, &event);
                if (wanted(event)) return Wait::event;
                if (event.type == SelectionNotify) dropAnswer(event.xselection);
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

    // An answer to another request: what it put on our window goes unread. The property this request named is left
    // alone, the answer to it may be there already.
    void dropAnswer(const XSelectionEvent& answer) {
        if (answer.requestor == window && answer.property != None && answer.property != property)
            XDeleteProperty(display, window, answer.property);
    }

    // A time of the X server's for a request of the clipboard's: the time it stamps on a change of our window. A
    // drop's request carries the drop's time, which the drag source knows it by.
    Wait requestTime(Time& time) {
        if (reader.drop_) {
            time = reader.drop_->time;
            return Wait::event;
        }
        // Appending nothing changes no value, but the server still reports the change, stamped with its time.
        XChangeProperty(display, window, reader.timeProperty_, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        XEvent event;
        const Wait wait = waitFor(
            [this](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window &&
                       e.xproperty.atom == reader.timeProperty_;
            },
            event);
        if (wait == Wait::event) time = event.xproperty.time;
        return wait;
    }

    // Asks the selection's owner for its data in `target`, put into this request's property. `offered` says whether
    // it was. Only the answer to this very request counts.
    Wait convert(Atom target, bool& offered) {
        offered = false;
        Time time = CurrentTime;
        const Wait stamped = requestTime(time);
        if (stamped != Wait::event) {
            settled = true;  // nothing was asked
            return stamped;
        }
        const Atom selection = reader.selection_;
        // A program that ends while it sends says so by its window's going (a window gone already is an error the
        // connection counts and forgets).
        owner = XGetSelectionOwner(display, selection);
        if (owner != None) XSelectInput(display, owner, StructureNotifyMask);
        XConvertSelection(display, selection, target, property, window, time);
        XEvent event;
        const Wait wait = waitFor(
            [&](const XEvent& e) {
                if (e.type != SelectionNotify) return false;
                const XSelectionEvent& answer = e.xselection;
                return answer.requestor == window && answer.selection == selection && answer.target == target &&
                       answer.time == time && (answer.property == property || answer.property == None);
            },
            event);
        offered = wait == Wait::event && event.xselection.property != None;
        // Refused: nothing more comes. An answer put in the property may still be followed by pieces (INCR).
        if (wait == Wait::event && !offered) settled = true;
        return wait;
    }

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

    // Appends the property's items to `data` as the server counts them (8-bit items as bytes, 32-bit ones as 4-byte
    // numbers in the machine's order), a piece at a time, and deletes it. False when they are not of `format` (8 or
    // 32) or do not fit.
    bool take(Data& data, const Property& found, int format) {
        const size_t width = static_cast<size_t>(format / 8);
        if (found.format != format || found.bytes > data.bytes.size() - data.size) return false;
        for (long offset = 0;;) {
            Atom type = None;
            int given = 0;
            unsigned long items = 0, after = 0;
            unsigned char* piece = nullptr;
            const bool read = XGetWindowProperty(display, window, property, offset, pieceUnits, True, AnyPropertyType,
                                                 &type, &given, &items, &after, &piece) == Success;
            const bool fits =
                read && given == format && (piece || items == 0) && items <= (data.bytes.size() - data.size) / width;
            if (fits) {
                uint8_t* end = data.bytes.data() + data.size;
                if (format == 8) {
                    std::memcpy(end, piece, items);
                } else {
                    const auto* longs = reinterpret_cast<const unsigned long*>(piece);  // Xlib's 32-bit items
                    for (unsigned long i = 0; i < items; ++i) {
                        const auto item = static_cast<uint32_t>(longs[i]);
                        std::memcpy(end + i * 4, &item, 4);
                    }
                }
                data.size += items * width;
                data.bytes.use(data.size);
            }
            if (piece) {
                if (read && given == 8) sodium_memzero(piece, items);
                if (read && given == 32) sodium_memzero(piece, items * sizeof(long));
                XFree(piece);
            }
            if (!fits) return false;
            if (after == 0) return true;
            offset += static_cast<long>(items * width / 4);
        }
    }
};

std::unique_ptr<X11SelectionReader> X11SelectionReader::open(Selection selection) {
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) return nullptr;
    return std::unique_ptr<X11SelectionReader>(
        new X11SelectionReader(std::move(connection), selection == Selection::primary ? "PRIMARY" : "CLIPBOARD"));
}

std::unique_ptr<X11SelectionReader> X11SelectionReader::open(const DropOffer& drop) {
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) return nullptr;
    std::unique_ptr<X11SelectionReader> reader(new X11SelectionReader(std::move(connection), "XdndSelection"));
    reader->drop_ = drop;
    return reader;
}

X11SelectionReader::X11SelectionReader(std::unique_ptr<X11Connection> connection, const char* selection)
    : connection_(std::move(connection)),
      selection_(connection_->atom(selection)),
      incr_(connection_->atom("INCR")),
      timeProperty_(connection_->atom("_DROVANE_SERVER_TIME")),
      propertyNumber_(PropertyNames::take()),
      property_(connection_->atom(PropertyNames::name(propertyNumber_).c_str())) {
    Display* display = connection_->display();
    window_ = XCreateSimpleWindow(display, connection_->root(), 0, 0, 1, 1, 0, 0, 0);
    // The owner's pieces of a large transfer are told by changes of our property, and the server's time by a change.
    XSelectInput(display, window_, PropertyChangeMask);
}

// Closing the connection destroys the window: an owner still sending to it stops at its next piece.
X11SelectionReader::~X11SelectionReader() {
    if (!propertyAwaited_) PropertyNames::giveBack(propertyNumber_);
}

uint64_t X11SelectionReader::answerProperty() {
    if (propertyAwaited_) {
        propertyNumber_ = PropertyNames::take();
        property_ = connection_->atom(PropertyNames::name(propertyNumber_).c_str());
        propertyAwaited_ = false;
    }
    return property_;
}

X11SelectionReader::Targets X11SelectionReader::targets(std::stop_token cancel) {
    if (drop_) return drop_->listed ? listedTypes(cancel) : named({drop_->types.begin(), drop_->types.end()}, cancel);
    Display* display = connection_->display();
    Transfer transfer(*this, cancel);
    bool offered = false;
    const Transfer::Wait wait = transfer.convert(connection_->atom("TARGETS"), offered);
    if (!offered) return {Transfer::outcomeOf(wait), {}};
    const Property found = transfer.examine();
    if (found.type != incr_ && found.format != 32) {
        XDeleteProperty(display, window_, transfer.property);
        transfer.settled = true;
        return {Outcome::refused, {}};
    }
    const Data list = receive(transfer, found, 32, mostTargets * 4);
    if (list.outcome != Outcome::read) return {list.outcome, {}};
    std::vector<uint64_t> atoms(list.size / 4);
    for (size_t i = 0; i < atoms.size(); ++i) {
        uint32_t atom = 0;
        std::memcpy(&atom, list.bytes.data() + i * 4, 4);
        atoms[i] = atom;
    }
    return named(atoms, cancel);
}

X11SelectionReader::Targets X11SelectionReader::listedTypes(const std::stop_token& cancel) {
    Display* display = connection_->display();
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* list = nullptr;
    // A property of the source's window, kept by the X server: reading it waits on no other program.
    const int status = XGetWindowProperty(display, drop_->source, connection_->atom("XdndTypeList"), 0,
                                          long(mostTargets), False, XA_ATOM, &type, &format, &items, &after, &list);
    std::vector<uint64_t> atoms;
    if (status == Success && type == XA_ATOM && format == 32 && list) {
        const auto* longs = reinterpret_cast<const unsigned long*>(list);  // Xlib's 32-bit items
        atoms.assign(longs, longs + items);
    }
    if (list) XFree(list);
    connection_->sync();  // a source gone already is an error counted and forgotten
    if (after > 0) return {Outcome::tooLarge, {}};
    if (atoms.empty()) return {Outcome::refused, {}};
    return named(atoms, cancel);
}

X11SelectionReader::Targets X11SelectionReader::named(const std::vector<uint64_t>& numbers,
                                                      const std::stop_token& cancel) {
    Display* display = connection_->display();
    std::vector<Atom> atoms(numbers.begin(), numbers.end());
    // Each name is asked of the server, a thousand at a time, so that a cancel is seen between them. An atom the owner
    // made up that does not exist has none: the call then fails for it alone (the others are named), and its error
    // is counted and forgotten by sync().
    Targets targets{Outcome::read, {}};
    targets.names.reserve(atoms.size());
    for (size_t first = 0; first < atoms.size(); first += namesAtOnce) {
        if (cancel.stop_requested()) return {Outcome::cancelled, {}};
        const size_t count = std::min(namesAtOnce, atoms.size() - first);
        std::vector<char*> texts(count, nullptr);
        XGetAtomNames(display, atoms.data() + first, static_cast<int>(count), texts.data());
        for (char* text : texts)
            if (text) {
                targets.names.emplace_back(text);
                XFree(text);
            }
    }
    connection_->sync();
    return targets;
}

X11SelectionReader::Data X11SelectionReader::read(const std::string& target, size_t mostBytes, std::stop_token cancel) {
    Transfer transfer(*this, cancel);
    bool offered = false;
    const Transfer::Wait wait = transfer.convert(connection_->atom(target.c_str()), offered);
    if (!offered) {
        Data data;
        data.outcome = Transfer::outcomeOf(wait);
        return data;
    }
    return receive(transfer, transfer.examine(), 8, mostBytes);
}

X11SelectionReader::Data X11SelectionReader::receive(Transfer& transfer, Property found, int format, size_t mostBytes) {
    Display* display = connection_->display();
    Data data;
    auto ended = [&](Outcome outcome) {
        data.outcome = outcome;
        data.bytes = PageBlock();
        data.size = 0;
        return std::move(data);
    };
    const Atom property = transfer.property;
    auto tooLarge = [&] {
        XDeleteProperty(display, window_, property);
        return ended(Outcome::tooLarge);
    };
    // Every size is known before anything of it is read: the property's length, or the lower bound a large
    // transfer starts with, and each piece's length.
    if (found.type != incr_ && found.bytes > mostBytes) return tooLarge();
    if (found.type == incr_ && transfer.lowerBound() > mostBytes) return tooLarge();
    // Room for the most that is read, mapped but untouched until the pieces arrive.
    data.bytes = PageBlock::map(std::max<size_t>(mostBytes, 1));
    if (data.bytes.empty()) return ended(Outcome::refused);

    if (found.type != incr_) {
        transfer.settled = true;  // the owner has put all it sends
        if (!transfer.take(data, found, format)) return ended(Outcome::silent);
        data.outcome = Outcome::read;
        return data;
    }
    // A large transfer: deleting the property asks for the first piece, and deleting each piece for the next,
    // until an empty one ends it.
    XDeleteProperty(display, window_, property);
    for (;;) {
        XEvent event;
        const Transfer::Wait next = transfer.waitFor(
            [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == property &&
                       e.xproperty.state == PropertyNewValue;
            },
            event);
        if (next != Transfer::Wait::event) return ended(Transfer::outcomeOf(next));
        found = transfer.examine();
        if (found.type == None) continue;  // a change from before: no piece yet
        if (found.bytes == 0) {
            transfer.settled = true;
            XDeleteProperty(display, window_, property);
            XFlush(display);
            data.outcome = Outcome::read;
            return data;
        }
        if (found.bytes > mostBytes - data.size) return tooLarge();
        if (!transfer.take(data, found, format)) return ended(Outcome::silent);
        XFlush(display);  // the deletion asks for the next piece
    }
}

}  // namespace drovane
