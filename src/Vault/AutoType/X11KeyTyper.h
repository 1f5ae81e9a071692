#pragma once
// Types text through the XTEST extension into the window that has the keyboard focus, as a person would on the
// current keyboard map: every code point goes out as the key, and the Shift or AltGr level, that the map gives it
// in the active layout, whatever Caps Lock or Num Lock say. Code points the map lacks are lent spare keys (SpareKeys:
// keycodes without symbols), all of them in one change of the map before the first key where they fit. A lent key is
// given other symbols only after the target window has answered a ping sent after the keys typed on it
// (WindowPing); where it does not answer, typing stops there. After typing the lent keys are emptied once the target
// has answered such a ping, and otherwise left over until its window has gone (emptied by a later typing, or by
// giveBackLentKeys). What is lent is written down for a later run of the program (SpareKeys, LentKeysRecord).
// Used by one thread; every call blocks on the X server.

#include <chrono>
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
    // Empties the spare keys that no window may still read, this run's and those that ended runs of the program left
    // lent on the display (SpareKeys::releaseLeftovers); nothing without an X display. Any thread; blocks on the X
    // server for a few round trips.
    static void giveBackLentKeys();

    // Prepares to type `characters` (each a run of code points typed together; '\n', "\r\n" and '\r' as Return,
    // '\t' as Tab) into `targetWindow`. Throws AutoTypeError: notTrusted when the display does not take typed keys;
    // failed when a character cannot be typed (a control character), or when the missing code points need more spare
    // keys than there are and the window answers no pings (or there are none at all). Gives back the lent keys no
    // window may still read first (giveBackLentKeys). Nothing is typed by the constructor.
    // `answerBound`: how long the target may take to answer a ping, on a busy desktop; one that has not answered by
    // then is taken for one that may never read its keys.
    X11KeyTyper(const std::vector<std::u32string>& characters, uint64_t targetWindow,
                std::chrono::milliseconds answerBound = std::chrono::seconds(30));
    // Calls finish() when it has not run; a failure there is dropped.
    ~X11KeyTyper();

    // True when another client holds the keyboard, so typed keys would reach that client instead of the focused
    // window (for example a terminal's secure keyboard).
    bool keyboardHeldElsewhere();
    // Releases modifier keys that are still down (the Shift of the chord that asked for typing), so that they do
    // not change the keys typed next.
    void releaseHeldModifiers();

    // Types the next character, whole; false when all have been typed. Throws AutoTypeError::failed, with nothing of
    // the character typed, when spare keys must change and the target has not answered a ping within the bound: what
    // went before stays as typed.
    bool typeNext();
    size_t typedCount() const;

    // Waits (at most the bound) until the target has answered a ping after the keys typed on lent keys, then empties
    // them; without an answer leaves them over. Throws AutoTypeError::failed when the map cannot be restored.
    void finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace drovane
