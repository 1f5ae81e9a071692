#pragma once
// SHA-256 and HMAC-SHA256 (OpenSSL). Stateless and thread-safe; an empty input is allowed everywhere.

#include <cstddef>

#include "Bytes.h"
#include "Crypto/SecureBytes.h"

namespace drovane::Hash {

inline constexpr size_t sha256Bytes = 32;
inline constexpr size_t hmacSHA256Bytes = 32;

// The 32-byte SHA-256 digest of `data`.
Bytes sha256(ByteView data);

// The 32-byte HMAC-SHA256 tag (RFC 2104) of `data` under `key`; any key length is accepted (callers that need a
// fixed key length check it themselves).
Bytes hmacSHA256(const SecureBytes& key, ByteView data);

// True when `tag` is the HMAC-SHA256 tag of `data` under `key`; the comparison takes the same time wherever the
// bytes differ. A tag of the wrong length is false.
bool verifyHMACSHA256(const SecureBytes& key, ByteView data, ByteView tag);

}  // namespace drovane::Hash
