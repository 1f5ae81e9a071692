#include "Crypto/Sodium.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace drovane::Sodium {

void ensureInitialized() {
    static const bool ready = [] {
        if (sodium_init() < 0) {
            std::fputs("libsodium could not be initialised\n", stderr);
            std::abort();
        }
        return true;
    }();
    (void)ready;
}

}  // namespace drovane::Sodium
