#pragma once
// The X server's keyboard as the hot-key tests use it: key presses sent with xdotool (through XTEST, as a person's
// would arrive) and the lock keys' state.

#include <string>

namespace drovane::test {

// Presses and releases `keys` ("ctrl+alt+space") with xdotool; false when xdotool failed.
bool pressKeys(const std::string& keys);

// Lights or puts out Caps Lock and Num Lock by pressing them as needed; false when the server's state does not then
// match.
bool setLocks(bool capsLock, bool numLock);

}  // namespace drovane::test
