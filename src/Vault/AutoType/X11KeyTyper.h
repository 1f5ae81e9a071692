#pragma once
// Types text through the XTEST extension into the window that has the keyboard focus, as a person would on the
// current keyboard map: every code point goes out as the key, and the Shift or AltGr level, that the map gives it
// in the active layout, whatever Caps Lock or Num Lock say. A code point the map lacks is put on a spare key
// (a keycode without symbols) while it is needed; spare keys are emptied again by finish(), so the keyboard map
// is the same afterwards. Before a spare key changes meaning, the target window is asked (_NET_WM_PING) to confirm
// it has handled the keys sent so far; a window that does not answer pings gets a fixed pause instead.
// Used by one thread; every call blocks on the X server.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drovane {

class X11KeyTyper {
  public:
    // Whether the display takes typed keys: an X server with the XTEST and XKB extensions.
    static bool isAvailable();
    // Whether a code point can be typed: anything but control characters, of which tab and line breaks are typed
    // as their keys.
    static bool canType(char32_t c);

    // Prepares to type `characters` (each a run of code points typed together; '\n', "\r\n" and '\r' as Return,
    // '\t' as Tab) into `targetWindow`. Throws AutoTypeError: notTrusted when the display does not take typed keys;
    // failed when a character cannot be typed (a control character, or no spare key for a missing one). Nothing
    // is typed by the constructor.
    X11KeyTyper(const std::vector<std::u32string>& characters, uint64_t targetWindow);
    // Calls finish() when it has not run; a failure there is dropped.
    ~X11KeyTyper();

    // True when another client holds the keyboard, so typed keys would reach that client instead of the focused
    // window (for example a terminal's secure keyboard).
    bool keyboardHeldElsewhere();
    // Releases modifier keys that are still down (the Shift of the chord that asked for typing), so that they do
    // not change the keys typed next.
    void releaseHeldModifiers();

    // Types the next character; false when all have been typed. Throws AutoTypeError::failed.
    bool typeNext();
    size_t typedCount() const;

    // Waits until the target has handled keys typed on spare keys, then empties them. Throws AutoTypeError::failed
    // when the map cannot be restored.
    void finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace drovane
