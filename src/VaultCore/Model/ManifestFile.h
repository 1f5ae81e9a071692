#pragma once
// The file "manifest.vman": the manifest's JSON followed by the 32-byte HMAC-SHA256 tag of that JSON under the
// manifest subkey, so only a holder of the vault key can write a manifest that verifies. Pure functions,
// thread-safe.

#include <cstddef>

#include "Bytes.h"
#include "Crypto/SecureBytes.h"
#include "Model/Manifest.h"
#include "Model/ManifestText.h"

namespace drovane::ManifestFile {

inline constexpr size_t macBytes = 32;

// JSON then tag. Throws VaultError::cryptoFailure for a key that is not 32 bytes; JSON errors pass through.
Bytes encode(const Manifest& manifest, const SecureBytes& key);
// The same with the versions taken from `text` (ManifestText: the text kept between writes).
Bytes encode(const Manifest& manifest, const ManifestText& text, const SecureBytes& key);
// The verified manifest. Throws VaultError::cryptoFailure for a key that is not 32 bytes (checked first), and
// VaultError::corruptManifest for 32 bytes or fewer, a tag that does not verify or a body that is no manifest.
// Nothing else is checked: generation, header hash and versions are the caller's.
Manifest decode(ByteView data, const SecureBytes& key);
// The 32-byte SHA-256 of `data` (used for the header hash over "vault.vhdr" exactly as stored).
Bytes sha256(ByteView data);

}  // namespace drovane::ManifestFile
