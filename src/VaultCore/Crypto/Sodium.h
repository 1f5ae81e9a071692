#pragma once
// libsodium initialisation and random bytes. A library that cannot be initialised is a broken environment: every
// operation that needs it stops the process.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Bytes.h"

namespace drovane::Sodium {

// True when sodium_init() succeeded; computed once per process on first use, safe from any thread.
bool ready();

// Initialises libsodium once; stops the process when it cannot be initialised. Safe from any thread.
void ensureInitialized();

// `count` bytes from the system's secure random source; 0 gives an empty buffer.
Bytes randomData(size_t count);

// Fills `out` with secure random bytes.
void randomBytes(std::span<uint8_t> out);

}  // namespace drovane::Sodium
