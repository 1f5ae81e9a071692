#pragma once
// The four 32-byte subkeys of an unlocked vault, derived from the vault key with HKDF-SHA256; only these touch vault
// data. Held by the vault store while unlocked and wiped when it locks. Move-only, like the buffers it holds.

#include <string_view>

#include "Crypto/SecureBytes.h"

namespace drovane {

class VaultKeys {
  public:
    // HKDF info labels. Part of the vault format: every device must derive the same subkeys, so these never change.
    static constexpr std::string_view itemLabel = "item";
    static constexpr std::string_view overviewLabel = "overview";
    static constexpr std::string_view manifestLabel = "manifest";
    static constexpr std::string_view localLabel = "local-secret";

    // Derives item, overview, manifest and local subkeys (in that order) from the vault key.
    explicit VaultKeys(const SecureBytes& vaultKey);

    const SecureBytes& item() const { return item_; }          // seals item details
    const SecureBytes& overview() const { return overview_; }  // seals item overviews
    const SecureBytes& manifest() const { return manifest_; }  // authenticates the manifest (HMAC-SHA256)
    const SecureBytes& local() const { return local_; }        // seals device-local secrets

    // Zeroes all four subkeys in place; they keep their length.
    void wipe();

    bool operator==(const VaultKeys& other) const;

  private:
    SecureBytes item_;
    SecureBytes overview_;
    SecureBytes manifest_;
    SecureBytes local_;
};

}  // namespace drovane
