/*
 * Initialises libsodium once per process and draws secure random bytes, aborting the process first
 * if initialisation failed.
 */
#include "Crypto/Sodium.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace drovane::Sodium {

bool ready() {
    // Function-local static: sodium_init runs once, thread-safely, and its failure is remembered.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

void ensureInitialized() {
    if (!ready()) {
        std::fputs("libsodium could not be initialised\n", stderr);
        std::abort();
    }
}

Bytes randomData(size_t count) {
    Bytes out(count);
    randomBytes(out);
    return out;
}

void randomBytes(std::span<uint8_t> out) {
    ensureInitialized();
    if (!out.empty()) randombytes_buf(out.data(), out.size());
}

}  // namespace drovane::Sodium
