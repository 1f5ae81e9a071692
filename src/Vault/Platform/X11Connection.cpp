/*
 * Opens X displays through Xlib and keeps a count of X errors for each open display, filled in by
 * a handler that covers the whole process. sync() waits for the server, then reads the count and
 * resets it. Property reads call sync() right after their request, so a failed read is seen at
 * once and does not show up in a later sync.
 */
#include "Platform/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <map>
#include <mutex>

namespace drovane {
namespace {

// Xlib has one error handler for the whole process. Ours counts the errors of our own connections and hands
// everyone else's (the toolkit's) to the handler that was there before.
std::mutex errorsMutex;
std::map<Display*, int>& errorCounts() {
    // Never destroyed: connections kept by function-local statics (X11ApplicationWorkspace::shared()) close at exit,
    // after a static map made later would already be gone.
    static auto* counts = new std::map<Display*, int>;
    return *counts;
}
XErrorHandler previousHandler = nullptr;

// Returning 0 tells Xlib the error is handled. The lock is released before the previous handler
// runs.
int countError(Display* display, XErrorEvent* event) {
    {
        std::lock_guard lock(errorsMutex);
        auto found = errorCounts().find(display);
        if (found != errorCounts().end()) {
            ++found->second;
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

void installErrorHandler() {
    static std::once_flag once;
    // call_once installs the handler once, so previousHandler can never become countError itself.
    std::call_once(once, [] { previousHandler = XSetErrorHandler(countError); });
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    installErrorHandler();
    {
        std::lock_guard lock(errorsMutex);
        // The display is registered before any request is made on it, so its errors are counted
        // from the start.
        errorCounts()[display] = 0;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display) : display_(display), root_(DefaultRootWindow(display)) {}

X11Connection::~X11Connection() {
    // The display leaves the map only after XCloseDisplay, so errors raised while closing are
    // still counted and not passed to the previous handler.
    XCloseDisplay(display_);
    std::lock_guard lock(errorsMutex);
    errorCounts().erase(display_);
}

uint64_t X11Connection::atom(const char* name) { return XInternAtom(display_, name, False); }

bool X11Connection::hasExtension(const char* name) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(display_, name, &opcode, &event, &error);
}

bool X11Connection::sync() {
    XSync(display_, False);
    std::lock_guard lock(errorsMutex);
    int& count = errorCounts()[display_];
    const bool clean = count == 0;
    // The count is reset either way, so each error is reported by exactly one sync.
    count = 0;
    return clean;
}

namespace {

// A whole property of `window`, or none; `type` AnyPropertyType accepts every type.
struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;
    unsigned long items = 0;
};

std::optional<Property> readProperty(X11Connection& connection, Window window, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to 1 << 20 four-byte units from the start of the property without deleting it;
    // anything past that is not read.
    const int status = XGetWindowProperty(connection.display(), window, connection.atom(name), 0, 1 << 20, False, type,
                                          &actualType, &format, &items, &remaining, &data);
    const bool clean = connection.sync();
    std::optional<Property> result;
    if (status == Success && clean && data && actualType != None) {
        // Xlib hands 32-bit items as longs.
        const size_t itemSize = format == 32 ? sizeof(long) : size_t(format / 8);
        result = Property{actualType, format, std::vector<unsigned char>(data, data + items * itemSize), items};
    }
    if (data) XFree(data);
    return result;
}

}  // namespace

std::vector<uint64_t> X11Connection::longProperty(uint64_t window, const char* name, uint64_t type) {
    const auto property = readProperty(*this, window, name, type);
    if (!property || property->format != 32 || property->type != type) return {};
    // The bytes were stored as longs, so reading them back as unsigned long recovers each item,
    // which is then widened to uint64_t.
    const auto* items = reinterpret_cast<const unsigned long*>(property->bytes.data());
    return std::vector<uint64_t>(items, items + property->items);
}

std::optional<std::string> X11Connection::textProperty(uint64_t window, const char* name) {
    const auto property = readProperty(*this, window, name, AnyPropertyType);
    if (!property || property->format != 8) return std::nullopt;
    // Any type passes the read; only 8-bit STRING or UTF8_STRING is accepted, and the bytes are
    // copied without conversion.
    if (property->type != XA_STRING && property->type != atom("UTF8_STRING")) return std::nullopt;
    return std::string(property->bytes.begin(), property->bytes.end());
}

}  // namespace drovane
