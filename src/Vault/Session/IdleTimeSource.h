#pragma once
// How long the whole login session has had no input (keyboard or pointer, in any application). The auto-lock
// asks it on every poll; the program's source is Platform/DesktopIdleTime. Main thread only.

#include <QString>
#include <optional>

namespace drovane {

class IdleTimeSource {
  public:
    virtual ~IdleTimeSource() = default;

    // Seconds since the last input event; nullopt when this desktop cannot tell.
    virtual std::optional<double> idleSeconds() = 0;
    // Empty when the source works here; otherwise a short text for the user saying why it cannot (for example
    // "Idle time needs an X11 session.").
    virtual QString unavailableReason() const = 0;
    // Empty when the source sees all the session's input; otherwise a short text for the user saying what it misses
    // (on a Wayland desktop, input to applications that are not X11 ones).
    virtual QString limitation() const { return {}; }
};

}  // namespace drovane
