/*
 * Trims ASCII whitespace from the key and the signature, decodes them from Base64, checks their
 * lengths and asks libsodium for a detached Ed25519 check of the data.
 */
#include "Update/UpdateSignature.h"

#include <sodium.h>

#include "Crypto/Sodium.h"
#include "Unicode.h"

namespace drovane::UpdateSignature {

namespace {

constexpr std::string_view whitespace = " \t\n\r\v\f";

}  // namespace

bool verify(ByteView data, std::string_view signature, std::string_view publicKey) {
    auto key = base64Decode(Unicode::asciiTrimmed(publicKey, whitespace));
    if (!key) return false;
    auto signatureBytes = base64Decode(Unicode::asciiTrimmed(signature, whitespace));
    if (!signatureBytes) return false;
    // libsodium reads fixed 32- and 64-byte buffers, so a shorter decoded value is rejected before
    // the call.
    if (key->size() != crypto_sign_PUBLICKEYBYTES || signatureBytes->size() != crypto_sign_BYTES) return false;
    Sodium::ensureInitialized();
    return crypto_sign_verify_detached(signatureBytes->data(), data.data(), data.size(), key->data()) == 0;
}

}  // namespace drovane::UpdateSignature
