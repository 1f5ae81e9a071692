#include "Crypto/Hash.h"

#include <sodium.h>

#include "Crypto/Sodium.h"

namespace drovane::Hash {

static_assert(sha256Bytes == crypto_hash_sha256_BYTES);
static_assert(hmacSHA256Bytes == crypto_auth_hmacsha256_BYTES);

Bytes sha256(ByteView data) {
    Sodium::ensureInitialized();
    Bytes digest(sha256Bytes);
    crypto_hash_sha256(digest.data(), data.data(), data.size());
    return digest;
}

Bytes hmacSHA256(const SecureBytes& key, ByteView data) {
    Sodium::ensureInitialized();
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.count());
    crypto_auth_hmacsha256_update(&state, data.data(), data.size());
    Bytes tag(hmacSHA256Bytes);
    crypto_auth_hmacsha256_final(&state, tag.data());
    sodium_memzero(&state, sizeof state);
    return tag;
}

bool verifyHMACSHA256(const SecureBytes& key, ByteView data, ByteView tag) {
    if (tag.size() != hmacSHA256Bytes) return false;
    Bytes expected = hmacSHA256(key, data);
    return sodium_memcmp(expected.data(), tag.data(), hmacSHA256Bytes) == 0;
}

}  // namespace drovane::Hash
