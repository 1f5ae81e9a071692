/*
 * Derives the four subkeys from the vault key in the constructor, each under its own HKDF label,
 * and lets the holder zero or compare them as one set.
 */
#include "Crypto/VaultKeys.h"

#include "Crypto/VaultKey.h"

namespace drovane {

// The label lengths are checked at compile time, so an edit that changes the length of a format
// label fails to build.
static_assert(VaultKeys::itemLabel.size() == 4 && VaultKeys::overviewLabel.size() == 8 &&
              VaultKeys::manifestLabel.size() == 8 && VaultKeys::localLabel.size() == 12);

namespace {
constexpr size_t subkeyBytes = 32;
}

VaultKeys::VaultKeys(const SecureBytes& vaultKey)
    : item_(VaultKey::subkey(vaultKey, itemLabel, subkeyBytes)),
      overview_(VaultKey::subkey(vaultKey, overviewLabel, subkeyBytes)),
      manifest_(VaultKey::subkey(vaultKey, manifestLabel, subkeyBytes)),
      local_(VaultKey::subkey(vaultKey, localLabel, subkeyBytes)) {}

void VaultKeys::wipe() {
    item_.wipe();
    overview_.wipe();
    manifest_.wipe();
    local_.wipe();
}

bool VaultKeys::operator==(const VaultKeys& other) const {
    return item_ == other.item_ && overview_ == other.overview_ && manifest_ == other.manifest_ &&
           local_ == other.local_;
}

}  // namespace drovane
