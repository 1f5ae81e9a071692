#pragma once
// The vault's manifest ("manifest.vman"): a generation counter that writers raise, the device that wrote it, the
// SHA-256 of the exact header bytes it goes with, and the version of every item keyed by the item's upper-case
// UUID text. A plain value; ManifestFile writes and verifies it with its HMAC-SHA256 tag.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Model/JSONCoding.h"
#include "UUID.h"

namespace drovane {

struct Manifest {
    static inline const std::string fileName = "manifest.vman";

    uint64_t generation;
    UUID deviceID;
    Bytes headerHash;                          // 32 bytes
    std::map<std::string, uint64_t> versions;  // item key (upper-case UUID text) → version

    Manifest(uint64_t generation, UUID deviceID, Bytes headerHash, std::map<std::string, uint64_t> versions);

    // The version stored under the item's upper-case UUID text; a key written in another case is not found.
    std::optional<uint64_t> version(const UUID& item) const;
    // Stores `version` under the item's upper-case UUID text, replacing an earlier one.
    void set(uint64_t version, const UUID& item);
    // The keys of `versions` that parse as UUIDs (either case), in no particular order.
    std::vector<UUID> itemIDs() const;
    // Throws VaultError::rollbackDetected(local: highestSeen, remote: generation) when this manifest is older than
    // the highest generation this device has seen.
    void checkNotRolledBack(uint64_t highestSeen) const;

    bool operator==(const Manifest&) const = default;

    // Members "deviceID", "generation", "headerHash" (Base64), "versions"; all required. Encoded compact with keys
    // sorted, as JSONCoding::encode writes a tree, with room for `spareCapacity` more bytes. Decoding throws
    // JSONCoding::Error.
    Bytes encodedJSON(size_t spareCapacity = 0) const;
    static Manifest fromJSON(const JSONCoding::JSON& json);
    // fromJSON(JSONCoding::decode(data)), with its errors; the form encodedJSON writes is read without a JSON tree.
    static Manifest decodedJSON(ByteView data);
};

}  // namespace drovane
