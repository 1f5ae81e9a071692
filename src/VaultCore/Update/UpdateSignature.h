#pragma once
// The Ed25519 check of a downloaded update archive against the update public key.

#include <string_view>

#include "Bytes.h"

namespace drovane::UpdateSignature {

// True only when `signature` (Base64 of 64 bytes) is a valid Ed25519 signature of `data` under `publicKey`
// (Base64 of the raw 32-byte key). Spaces and line breaks around either text are ignored; any malformed input
// gives false. Thread-safe.
bool verify(ByteView data, std::string_view signature, std::string_view publicKey);

}  // namespace drovane::UpdateSignature
