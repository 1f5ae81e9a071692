#pragma once
// Key derivation: Argon2id from a password (libsodium) and HKDF-SHA256 (RFC 5869, OpenSSL's EVP_KDF).
// Stateless and thread-safe. Argon2id takes the parameters' full memory cost on the calling thread.

#include <cstddef>

#include "Bytes.h"
#include "Crypto/KDFParams.h"
#include "Crypto/SecureBytes.h"

namespace drovane::KDF {

inline constexpr size_t kekBytes = 32;
inline constexpr size_t hkdfMaxBytes = 255 * 32;
inline constexpr uint32_t minMemoryKiB = 8;
inline constexpr uint32_t maxMemoryKiB = 1048576;  // 1 GiB
inline constexpr uint32_t minIterations = 1;
inline constexpr uint32_t maxIterations = 20;

// The 32-byte key-encryption key of `password` under Argon2id v1.3 with `params`.
// Throws VaultError::corruptHeader, deriving nothing, when the salt is not 16 bytes, parallelism is not 1,
// iterations are outside 1...20 or memoryKiB outside 8...1048576 (they come from the vault header), and
// VaultError::cryptoFailure when Argon2id fails (for example for want of memory).
SecureBytes deriveKEK(const SecureBytes& password, const KDFParams& params);

// HKDF-SHA256 (extract and expand) of `inputKey`; an empty salt means no salt. Returns `count` bytes (0 gives an
// empty buffer). Throws VaultError::cryptoFailure when `count` exceeds 8160, for an empty input key (OpenSSL refuses
// one; no key of ours is empty) or when the library fails.
SecureBytes hkdfSHA256(ByteView inputKey, ByteView salt, ByteView info, size_t count);

}  // namespace drovane::KDF
