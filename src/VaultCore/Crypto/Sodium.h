#pragma once
// libsodium initialisation. A library that cannot be initialised is a broken environment: the process stops.

namespace drovane::Sodium {

// Initialises libsodium once; safe to call from any thread, any number of times.
void ensureInitialized();

}  // namespace drovane::Sodium
