#pragma once
// This installation's stable random identifier, recorded in each vault manifest as the device that wrote it.
// Stored in the user defaults under defaultsKey as canonical UUID text.

#include <string_view>

#include "UUID.h"

namespace drovane {
class UserDefaults;
}

namespace drovane::DeviceID {

inline constexpr std::string_view defaultsKey = "com.qorvanti.drovane.deviceID";

// The stored identifier when the key holds text that parses as a UUID (in either case; the text is not rewritten).
// Otherwise (absent, not text, not a UUID) a new random UUID, stored under the key replacing whatever was there.
// Two first reads that race may each make one; later reads return the one stored last.
// Throws VaultError::io when a new identifier cannot be stored: handing out one that would change on every
// launch is worse than a clear error.
UUID current();
// The same over the given store (current() uses UserDefaults::standard()).
UUID current(UserDefaults& defaults);

}  // namespace drovane::DeviceID
