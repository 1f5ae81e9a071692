#pragma once
// How the desktop is asked to report one key combination wherever the keyboard focus is. HotKey drives it; the
// program's implementation is Platform/X11HotKeyGrab. Main thread only.

#include <QString>
#include <functional>
#include <utility>

#include "QuickAccess/Shortcut.h"

namespace drovane {

class HotKeyRegistration {
  public:
    virtual ~HotKeyRegistration() = default;

    // Empty when this desktop offers a global hot key; otherwise a short text for the user saying why it does not.
    virtual QString unavailableReason() const = 0;

    // Claims the shortcut's combination for this program, in place of any combination it held. False, with nothing
    // claimed, when another program holds it, no key of the keyboard produces the shortcut's key, or the desktop
    // offers no hot key.
    virtual bool grab(const Shortcut& shortcut) = 0;
    // Gives up the claimed combination, if any.
    virtual void ungrab() = 0;

    // `pressed` runs on the main thread each time the claimed combination is pressed (not again while it is held
    // down), never inside grab() or ungrab().
    void setPressedHandler(std::function<void()> pressed) { pressed_ = std::move(pressed); }

  protected:
    void reportPressed() const {
        if (pressed_) pressed_();
    }

  private:
    std::function<void()> pressed_;
};

}  // namespace drovane
