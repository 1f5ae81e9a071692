#pragma once
// Another X client holding a key combination (drovane-key-grabber), for the tests of the global hot key: started by
// the constructor, which waits for the server's answer to its grab, and ended by the destructor.

#include <QProcess>

namespace drovane::test {

// X modifier masks as the test server's keyboard has them (Alt is Mod1, Num Lock Mod2), without Xlib's macros.
namespace XModifier {
inline constexpr unsigned shift = 1u << 0;
inline constexpr unsigned control = 1u << 2;
inline constexpr unsigned alt = 1u << 3;
inline constexpr unsigned numLock = 1u << 4;
}  // namespace XModifier

class KeyGrabberProcess {
  public:
    // Grabs the keysym's key with exactly the X modifier mask `modifiers` (no lock-modifier variants).
    KeyGrabberProcess(unsigned long keysym, unsigned modifiers);
    ~KeyGrabberProcess();
    KeyGrabberProcess(const KeyGrabberProcess&) = delete;
    KeyGrabberProcess& operator=(const KeyGrabberProcess&) = delete;

    // Whether the server granted the grab (false when another client holds the combination).
    bool granted() const { return granted_; }
    // Turns the event loop until the client has received `count` presses in all; false after a few seconds.
    bool waitForPresses(int count);

  private:
    void readLines();
    QProcess process_;
    bool granted_ = false;
    int presses_ = 0;
};

}  // namespace drovane::test
