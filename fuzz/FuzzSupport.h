#pragma once
// What the fuzz targets share: the one vault key their inputs are sealed under (the seed maker seals with it too),
// and the split of an input into a mode byte and the rest.

#include <cstddef>
#include <cstdint>

#include "Bytes.h"
#include "Crypto/SecureBytes.h"
#include "Crypto/VaultKeys.h"

namespace drovane::fuzz {

// A fixed vault key and its subkeys.
const SecureBytes& vaultKey();
const VaultKeys& keys();

// An input's first byte chooses what the target does with the rest.
struct Moded {
    uint8_t mode = 0;
    ByteView rest;
};
Moded split(const uint8_t* data, size_t size);

}  // namespace drovane::fuzz
