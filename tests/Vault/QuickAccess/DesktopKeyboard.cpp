/*
 * Drives the test X server's keyboard. pressKeys hands a combination to xdotool. setLocks reads
 * the locked modifiers through XKB, presses Caps Lock or Num Lock only where they differ from the
 * wanted state, then reads them again to confirm the result.
 */
#include "DesktopKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "Support/RunProgram.h"

namespace drovane::test {
namespace {

struct LockState {
    bool capsLock = false;
    bool numLock = false;
};

LockState currentLocks() {
    LockState state;
    Display* display = XOpenDisplay(nullptr);
    // Without a display, both locks read as off.
    if (!display) return state;
    XkbStateRec xkb{};
    if (XkbGetState(display, XkbUseCoreKbd, &xkb) == Success) {
        state.capsLock = xkb.locked_mods & LockMask;
        // Num Lock's modifier bit is looked up in the server's keymap, since it is not a fixed
        // mask like LockMask.
        state.numLock = xkb.locked_mods & XkbKeysymToModifiers(display, XK_Num_Lock);
    }
    XCloseDisplay(display);
    return state;
}

}  // namespace

bool pressKeys(const std::string& keys) { return runProgram({"xdotool", "key", keys}).exitStatus == 0; }

bool setLocks(bool capsLock, bool numLock) {
    const LockState now = currentLocks();
    if (now.capsLock != capsLock && !pressKeys("Caps_Lock")) return false;
    if (now.numLock != numLock && !pressKeys("Num_Lock")) return false;
    const LockState after = currentLocks();
    return after.capsLock == capsLock && after.numLock == numLock;
}

}  // namespace drovane::test
