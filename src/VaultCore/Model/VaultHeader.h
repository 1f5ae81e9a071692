#pragma once
// The vault header ("vault.vhdr"): format version, the vault's identity, its creation and change times and the key
// slots that can unwrap the vault key. Plain JSON, readable before any key is known; the manifest vouches for its
// exact bytes through their SHA-256.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Crypto/KeySlot.h"
#include "Model/JSONCoding.h"
#include "Model/Timestamp.h"
#include "UUID.h"

// Qt programs that include this header after Qt's own define `slots` as a macro; it must not rewrite the member.
#pragma push_macro("slots")
#undef slots

namespace drovane {

struct VaultHeader {
    static inline const std::string fileName = "vault.vhdr";
    static constexpr int64_t currentFormatVersion = 1;

    int64_t formatVersion;
    UUID vaultID;
    Timestamp createdAt;
    Timestamp updatedAt;
    std::vector<KeySlot> slots;

    // Format version 1; both times rounded to whole milliseconds, `updatedAt` defaulting to `createdAt`.
    VaultHeader(UUID vaultID, Timestamp createdAt, std::optional<Timestamp> updatedAt, std::vector<KeySlot> slots);

    // The file's bytes: the compact JSON object with sorted members and nothing after it. JSON errors pass through.
    Bytes encoded() const;
    // Throws VaultError::corruptHeader for anything that does not decode as a header (a missing or mistyped member,
    // a slot that does not decode) and for a format version other than 1. A missing or null "updatedAt" reads as
    // "createdAt"; times are kept as stored.
    static VaultHeader decode(ByteView data);

    // The first password slot (Touch ID slots are skipped), or nullopt when there is none.
    std::optional<KeySlot> firstPasswordSlot() const;

    bool operator==(const VaultHeader&) const = default;

    JSONCoding::JSON toJSON() const;
    static VaultHeader fromJSON(const JSONCoding::JSON& json);  // throws JSONCoding::Error
};

}  // namespace drovane

#pragma pop_macro("slots")
