#pragma once
// Vaults for the benchmarks: cheap Argon2id parameters (the key derivation is not what is measured) and realistic
// items: logins with a user name, one or two addresses, tags, a password, often notes and a TOTP seed, and a history
// of earlier passwords; secure notes of a few paragraphs; API keys, SSH keys and database credentials.
// Generation is deterministic for a given size, so every run measures the same vault.

#include <filesystem>
#include <memory>
#include <vector>

#include "Crypto/KDFParams.h"
#include "Crypto/SecureBytes.h"
#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "ScratchFolder.h"
#include "Store/VaultStore.h"
#include "UUID.h"

namespace drovane::bench {

// Argon2id with the least memory and one pass.
KDFParams fastKDFParams();

// One generated item.
struct GeneratedItem {
    ItemOverview overview;
    ItemDetails details;
};

// `count` realistic items; the same ones for the same count.
std::vector<GeneratedItem> generateItems(size_t count);

class BenchVault {
  public:
    // The vault of `count` items, written on first use and kept (with its folder) until the program ends.
    static BenchVault& ofSize(size_t count);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path itemsFolder() const { return folder_ / "items"; }
    const UUID& deviceID() const { return deviceID_; }
    const SecureBytes& vaultKey() const { return vaultKey_; }
    const std::vector<UUID>& itemIDs() const { return itemIDs_; }
    size_t size() const { return itemIDs_.size(); }

    // The vault opened and unlocked with its vault key, as the application does after a hardware-key unlock.
    std::shared_ptr<VaultStore> openUnlocked() const;
    // Opens the vault as above and lists it, as the application does on unlocking; the number of items listed.
    size_t openAndList() const;
    // One such store shared by the cases that write, so that none works from a stale manifest.
    const std::shared_ptr<VaultStore>& store();

  private:
    explicit BenchVault(size_t count);

    ScratchFolder scratch_;
    std::filesystem::path folder_;
    UUID deviceID_;
    SecureBytes vaultKey_;
    std::vector<UUID> itemIDs_;
    std::shared_ptr<VaultStore> store_;
};

}  // namespace drovane::bench
