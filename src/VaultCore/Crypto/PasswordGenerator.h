#pragma once
// Random passwords for new and rotated secrets, drawn uniformly by libsodium from character pools that leave out
// look-alikes ("l", "I", "O", "0", "1"). Any thread may generate passwords at the same time.

#include <cstdint>
#include <string>

namespace drovane::PasswordGenerator {

// A new password of max(length, 1) characters, each drawn on its own from the letters, followed by the digits
// "23456789" when `digits` is set and by the symbols "!@#$%^&*-_=+?" when `symbols` is set. No kind of character
// is guaranteed to appear. Never fails (libsodium that cannot start stops the process, as everywhere).
std::string generate(int64_t length, bool digits, bool symbols);

}  // namespace drovane::PasswordGenerator
