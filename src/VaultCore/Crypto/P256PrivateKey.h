#pragma once
// A P-256 key-agreement private key in software (OpenSSL): the ephemeral half of a hardware-key slot.
// Public keys travel in raw form: X then Y, 32 bytes each, big-endian, no prefix byte. Failures throw
// VaultError::cryptoFailure. Move-only; the key is freed (and cleansed by OpenSSL) when the object goes away.

#include <cstddef>

#include "Bytes.h"
#include "Crypto/SecureBytes.h"

struct evp_pkey_st;

namespace drovane {

class P256PrivateKey {
  public:
    static constexpr size_t publicKeyRawBytes = 64;
    static constexpr size_t sharedSecretBytes = 32;

    // A new random key.
    static P256PrivateKey generate();
    // A key from its DER form (as derRepresentation() writes it); cryptoFailure for anything but a P-256 key.
    static P256PrivateKey fromDER(ByteView der);
    // Throws cryptoFailure unless `raw` is a 64-byte raw public key of a point on the curve.
    static void checkPublicKeyRaw(ByteView raw);

    P256PrivateKey(P256PrivateKey&& other) noexcept;
    P256PrivateKey& operator=(P256PrivateKey&& other) noexcept;
    P256PrivateKey(const P256PrivateKey&) = delete;
    P256PrivateKey& operator=(const P256PrivateKey&) = delete;
    ~P256PrivateKey();

    SecureBytes derRepresentation() const;
    // The 64-byte raw public key.
    Bytes publicKeyRaw() const;
    // The 32-byte ECDH shared secret (the X coordinate) with a raw public key; cryptoFailure for a key of the wrong
    // length or a point that is not on the curve.
    SecureBytes sharedSecret(ByteView peerPublicKeyRaw) const;

  private:
    explicit P256PrivateKey(evp_pkey_st* key) : key_(key) {}
    evp_pkey_st* key_;
};

}  // namespace drovane
