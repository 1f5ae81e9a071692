/*
 * Returns the identifier stored in the user defaults, or makes, stores and returns a fresh random
 * one.
 */
#include "Store/DeviceID.h"

#include "Platform/UserDefaults.h"

namespace drovane::DeviceID {

UUID current() { return current(UserDefaults::standard()); }

UUID current(UserDefaults& defaults) {
    if (auto text = defaults.string(defaultsKey))
        if (auto stored = UUID::parse(*text)) return *stored;
    UUID fresh = UUID::random();
    defaults.set(defaultsKey, fresh.uuidString());
    return fresh;
}

}  // namespace drovane::DeviceID
