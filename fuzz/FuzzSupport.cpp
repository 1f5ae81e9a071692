/*
 * Builds the fixed key and its subkeys once, on first use, and splits an input into mode and rest.
 */
#include "FuzzSupport.h"

namespace drovane::fuzz {

const SecureBytes& vaultKey() {
    static const SecureBytes key(Bytes(32, 0x5A));
    return key;
}

const VaultKeys& keys() {
    static const VaultKeys derived(vaultKey());
    return derived;
}

Moded split(const uint8_t* data, size_t size) {
    // Empty input gives mode 0 and an empty rest.
    if (size == 0) return {};
    return {data[0], ByteView(data + 1, size - 1)};
}

}  // namespace drovane::fuzz
