#include "Update/UpdateSignature.h"

#include <sodium.h>

#include "Crypto/Sodium.h"

namespace drovane::UpdateSignature {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view whitespace = " \t\n\r\v\f";
    size_t begin = text.find_first_not_of(whitespace);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(whitespace) - begin + 1);
}

}  // namespace

bool verify(ByteView data, std::string_view signature, std::string_view publicKey) {
    auto key = base64Decode(trimmed(publicKey));
    if (!key) return false;
    auto signatureBytes = base64Decode(trimmed(signature));
    if (!signatureBytes) return false;
    if (key->size() != crypto_sign_PUBLICKEYBYTES || signatureBytes->size() != crypto_sign_BYTES) return false;
    Sodium::ensureInitialized();
    return crypto_sign_verify_detached(signatureBytes->data(), data.data(), data.size(), key->data()) == 0;
}

}  // namespace drovane::UpdateSignature
