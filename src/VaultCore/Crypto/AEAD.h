#pragma once
// The vault's one sealed box: XChaCha20-Poly1305-IETF under a 32-byte key.
// Layout: 24-byte random nonce | ciphertext | 16-byte tag, so a box is 40 bytes longer than its plaintext.
// The associated data is not stored; the opener supplies the same bytes again. Stateless and thread-safe.

#include <cstddef>

#include "Bytes.h"
#include "Crypto/GuardedScratch.h"
#include "Crypto/SecureBytes.h"

namespace drovane::AEAD {

inline constexpr size_t keyBytes = 32;
inline constexpr size_t nonceBytes = 24;
inline constexpr size_t tagBytes = 16;
inline constexpr size_t overheadBytes = nonceBytes + tagBytes;

// Seals `plaintext` under `key` with a fresh random nonce.
// Throws VaultError::cryptoFailure for a key that is not 32 bytes or when encryption fails.
Bytes seal(const SecureBytes& plaintext, const SecureBytes& key, ByteView aad);

// Opens a box made by seal() into new guarded memory.
// Throws VaultError::cryptoFailure for a key that is not 32 bytes (checked first), and
// VaultError::authenticationFailed for a box shorter than 40 bytes, a wrong key, other associated data or any
// changed byte. Nothing is returned on failure.
SecureBytes open(ByteView box, const SecureBytes& key, ByteView aad);

// Opens a box as above into `scratch` instead of a new guarded allocation; the plaintext stays valid until the
// scratch is lent again. Throws as above, with the scratch wiped.
ByteView open(ByteView box, const SecureBytes& key, ByteView aad, GuardedScratch& scratch);

}  // namespace drovane::AEAD
