/*
 * Wraps an OpenSSL EVP_PKEY that holds a P-256 key. The key can be generated or read from DER,
 * written back to DER, asked for its raw public key, and used for ECDH with a peer given in raw
 * form. sharedSecret and checkPublicKeyRaw both convert the raw peer through publicKeyFromRaw, so
 * a peer is checked the same way in each. The object alone owns key_; a move hands it over and
 * leaves null behind.
 */
#include "Crypto/P256PrivateKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <string>

#include "VaultError.h"

namespace drovane {

namespace {

constexpr size_t coordinateBytes = 32;

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using BigNumber = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

// fromDER accepts any EC key that d2i_PrivateKey returns, so the group name is compared here to
// keep other curves out.
bool isP256(const EVP_PKEY* key) {
    char group[64] = {};
    size_t length = 0;
    return EVP_PKEY_is_a(key, "EC") &&
           EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) == 1 &&
           std::string(group, length) == "prime256v1";
}

PKey publicKeyFromRaw(ByteView raw) {
    if (raw.size() != P256PrivateKey::publicKeyRawBytes) throw VaultError::cryptoFailure();
    uint8_t point[1 + P256PrivateKey::publicKeyRawBytes];
    // OpenSSL expects the encoded point with its 0x04 prefix, so 65 bytes are built from the 64
    // raw ones.
    point[0] = 0x04;  // uncompressed point
    std::memcpy(point + 1, raw.data(), raw.size());
    char group[] = "prime256v1";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point),
        OSSL_PARAM_construct_end(),
    };
    PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    // Importing the encoded point is the step that rejects a point that is not on the curve.
    if (!context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params) != 1) {
        throw VaultError::cryptoFailure();
    }
    return PKey(key, EVP_PKEY_free);
}

}  // namespace

P256PrivateKey P256PrivateKey::generate() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (key == nullptr) throw VaultError::cryptoFailure();
    return P256PrivateKey(key);
}

P256PrivateKey P256PrivateKey::fromDER(ByteView der) {
    const unsigned char* cursor = der.data();
    EVP_PKEY* key = d2i_PrivateKey(EVP_PKEY_EC, nullptr, &cursor, static_cast<long>(der.size()));
    if (key == nullptr) throw VaultError::cryptoFailure();
    // Wrapping the key before the checks means it is freed if a check throws.
    P256PrivateKey result(key);
    // Trailing bytes after the DER key leave the cursor short of the end, and the key is refused.
    if (!isP256(key) || cursor != der.data() + der.size()) throw VaultError::cryptoFailure();
    return result;
}

void P256PrivateKey::checkPublicKeyRaw(ByteView raw) { publicKeyFromRaw(raw); }

P256PrivateKey::P256PrivateKey(P256PrivateKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }

P256PrivateKey& P256PrivateKey::operator=(P256PrivateKey&& other) noexcept {
    // The self-check stops self-assignment from freeing the key it is about to keep.
    if (this != &other) {
        EVP_PKEY_free(key_);
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

P256PrivateKey::~P256PrivateKey() { EVP_PKEY_free(key_); }

SecureBytes P256PrivateKey::derRepresentation() const {
    unsigned char* der = nullptr;
    int length = key_ ? i2d_PrivateKey(key_, &der) : -1;
    if (length <= 0) throw VaultError::cryptoFailure();
    SecureBytes result(ByteView(der, static_cast<size_t>(length)));
    // The DER copy in OpenSSL's memory is zeroed before it is freed, so only the guarded copy
    // survives.
    OPENSSL_clear_free(der, static_cast<size_t>(length));
    return result;
}

Bytes P256PrivateKey::publicKeyRaw() const {
    BIGNUM* x = nullptr;
    BIGNUM* y = nullptr;
    bool ok = key_ && EVP_PKEY_get_bn_param(key_, OSSL_PKEY_PARAM_EC_PUB_X, &x) == 1 &&
              EVP_PKEY_get_bn_param(key_, OSSL_PKEY_PARAM_EC_PUB_Y, &y) == 1;
    // Taking ownership before the checks frees whichever coordinate was fetched, even if the other
    // fetch failed.
    BigNumber ownedX(x, BN_free), ownedY(y, BN_free);
    Bytes raw(publicKeyRawBytes);
    // Padding to 32 bytes keeps leading zeros. For example, an X whose top byte is 0 converts to
    // 31 bytes and is written with one zero in front.
    if (!ok || BN_bn2binpad(x, raw.data(), coordinateBytes) != coordinateBytes ||
        BN_bn2binpad(y, raw.data() + coordinateBytes, coordinateBytes) != coordinateBytes) {
        throw VaultError::cryptoFailure();
    }
    return raw;
}

SecureBytes P256PrivateKey::sharedSecret(ByteView peerPublicKeyRaw) const {
    PKey peer = publicKeyFromRaw(peerPublicKeyRaw);
    PKeyContext context(key_ ? EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr) : nullptr, EVP_PKEY_CTX_free);
    SecureBytes secret(sharedSecretBytes);
    size_t length = secret.count();
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer_ex(context.get(), peer.get(), 1) != 1 ||
        EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != sharedSecretBytes) {
        throw VaultError::cryptoFailure();
    }
    return secret;
}

}  // namespace drovane
