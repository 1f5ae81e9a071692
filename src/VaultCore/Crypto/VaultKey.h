#pragma once
// The vault key: 32 random bytes that never leave the key slots except while the vault is unlocked.

#include <cstddef>
#include <string_view>

#include "Crypto/SecureBytes.h"

namespace drovane::VaultKey {

inline constexpr size_t byteCount = 32;

// A new vault key from the system's secure random source.
SecureBytes generate();

// `count` bytes of HKDF-SHA256 of `key` with no salt and the label's bytes (no terminator) as info. `count` is at
// most 8160 (larger throws VaultError::cryptoFailure); every caller asks for 32.
SecureBytes subkey(const SecureBytes& key, std::string_view info, size_t count);

}  // namespace drovane::VaultKey
