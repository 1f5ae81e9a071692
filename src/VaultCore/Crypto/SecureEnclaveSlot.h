#pragma once
// Touch ID slots: the vault key sealed under a key agreed between a fresh software P-256 key and a hardware key
// that may be used only after biometric authentication. The hardware comes from a HardwareKeyStore (this computer's
// by default, which has none: isAvailable() is false and make() fails with biometryUnavailable).
//
// Errors: VaultError cases pass through unchanged; platform errors are mapped by mapError(). The key-encryption key
// is wiped on every way out. Stateless and thread-safe; unwrap() blocks while the owner is prompted.

#include <string_view>

#include "Crypto/KeySlot.h"
#include "Crypto/SecureBytes.h"
#include "Platform/HardwareKeyStore.h"
#include "VaultError.h"

namespace drovane::SecureEnclaveSlot {

// HKDF info of the key-encryption key. Part of the vault format: never changes.
inline constexpr std::string_view hkdfInfo = "drovane.v1.sekek";

// True when the store has the hardware and can evaluate biometric owner authentication.
bool isAvailable(HardwareKeyStore& store = HardwareKeyStore::system());

// A slot holding `vaultKey` under a new hardware key, made with `context`. Throws VaultError (biometryUnavailable
// when no access control can be made).
KeySlot make(const SecureBytes& vaultKey, const AuthenticationContext& context,
             HardwareKeyStore& store = HardwareKeyStore::system());

// The vault key of a Secure Enclave slot; prompts the owner with `context`. Throws VaultError: authenticationFailed
// for a password slot or a changed box, corruptHeader for a wrapped key under 65 bytes (before any prompt), and the
// mapped platform errors (cancelled, biometryUnavailable, biometryChanged, ...).
SecureBytes unwrap(const KeySlot& slot, const AuthenticationContext& context,
                   HardwareKeyStore& store = HardwareKeyStore::system());

// The VaultError for a platform error.
VaultError mapError(const HardwareKeyError& error);

}  // namespace drovane::SecureEnclaveSlot
