#include "Crypto/Hash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include "VaultError.h"

namespace drovane::Hash {

// OpenSSL's SHA-256 uses the processor's SHA instructions where it has them: several times faster than libsodium's
// portable one over a manifest of thousands of items, which every save signs.
namespace {
// An empty span may have no address; OpenSSL wants one.
const unsigned char* addressOf(const uint8_t* data) {
    static const unsigned char nothing = 0;
    return data ? data : &nothing;
}
}  // namespace

Bytes sha256(ByteView data) {
    Bytes digest(sha256Bytes);
    unsigned int length = 0;
    if (EVP_Digest(addressOf(data.data()), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != sha256Bytes)
        throw VaultError::cryptoFailure();
    return digest;
}

Bytes hmacSHA256(const SecureBytes& key, ByteView data) {
    Bytes tag(hmacSHA256Bytes);
    unsigned int length = 0;
    // OpenSSL keeps the key's pads only inside the call and clears them when it frees them.
    if (!HMAC(EVP_sha256(), addressOf(key.data()), int(key.count()), addressOf(data.data()), data.size(), tag.data(),
              &length) ||
        length != hmacSHA256Bytes)
        throw VaultError::cryptoFailure();
    return tag;
}

bool verifyHMACSHA256(const SecureBytes& key, ByteView data, ByteView tag) {
    if (tag.size() != hmacSHA256Bytes) return false;
    Bytes expected = hmacSHA256(key, data);
    return sodium_memcmp(expected.data(), tag.data(), hmacSHA256Bytes) == 0;
}

}  // namespace drovane::Hash
