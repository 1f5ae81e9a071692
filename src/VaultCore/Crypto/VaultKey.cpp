/*
 * Makes new 32-byte vault keys from the secure random source and derives labelled subkeys from a
 * key with HKDF-SHA256 and an empty salt.
 */
#include "Crypto/VaultKey.h"

#include "Crypto/KDF.h"
#include "Crypto/Sodium.h"

namespace drovane::VaultKey {

SecureBytes generate() {
    SecureBytes key(byteCount);
    Sodium::randomBytes(key.mutableView());
    return key;
}

SecureBytes subkey(const SecureBytes& key, std::string_view info, size_t count) {
    return KDF::hkdfSHA256(key.view(), {}, asBytes(info), count);
}

}  // namespace drovane::VaultKey
