#pragma once
// A connection of our own to the X server that $DISPLAY names, for the platform layers that talk to other clients
// (workspace, auto-type). X errors are caught per connection instead of ending the process (Xlib's default), and
// sync() reports them. One thread at a time per connection; separate connections may be used on separate threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace drovane {

class X11Connection {
  public:
    // None when no X server is reachable (no $DISPLAY, as on a Wayland session without X11).
    static std::unique_ptr<X11Connection> open();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    _XDisplay* display() const { return display_; }
    uint64_t root() const { return root_; }
    uint64_t atom(const char* name);
    bool hasExtension(const char* name);

    // Waits until the server has handled every request sent so far; false when any request failed since the last
    // call (for example one naming a window that has gone).
    bool sync();

    // The 32-bit items (windows, atoms, cardinals) of a window property of `type`; empty when the property is
    // absent, of another type or the window has gone.
    std::vector<uint64_t> longProperty(uint64_t window, const char* name, uint64_t type);
    // The bytes of a text property (STRING or UTF8_STRING); none when absent or the window has gone.
    std::optional<std::string> textProperty(uint64_t window, const char* name);

  private:
    explicit X11Connection(_XDisplay* display);
    _XDisplay* display_;
    uint64_t root_;
};

}  // namespace drovane
