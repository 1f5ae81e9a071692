#pragma once
// The 41-byte clear-text head of an item file, readable without keys:
//   0  4  magic "VIT1"
//   4 16  id, the UUID's bytes in text order
//  20  8  version, unsigned, big-endian
//  28  8  updatedAt, signed milliseconds since 1970, big-endian
//  36  1  deleted: 1 for a tombstone (any other value reads as false)
//  37  4  reserved: written as zeros, not checked when reading
// Both sealed boxes of the file take these exact bytes as associated data.

#include <array>
#include <cstddef>
#include <cstdint>

#include "Bytes.h"
#include "Model/Timestamp.h"
#include "UUID.h"

namespace drovane {

class ItemFileHeader {
  public:
    static constexpr std::array<uint8_t, 4> magic = {0x56, 0x49, 0x54, 0x31};  // "VIT1"
    static constexpr size_t size = 41;

    // Rounds `updatedAt` to whole milliseconds.
    ItemFileHeader(UUID id, uint64_t version, Timestamp updatedAt, bool deleted);

    const UUID& id() const { return id_; }
    uint64_t version() const { return version_; }
    Timestamp updatedAt() const { return updatedAt_; }
    bool deleted() const { return deleted_; }

    // The 41 bytes. Throws VaultError::corruptItemData for a time that does not fit signed 64-bit milliseconds.
    Bytes encoded() const;
    // Reads the first 41 bytes of `data`; throws VaultError::corruptItemData when there are fewer or the magic
    // is wrong.
    static ItemFileHeader decode(ByteView data);

    bool operator==(const ItemFileHeader&) const = default;

  private:
    UUID id_;
    uint64_t version_;
    Timestamp updatedAt_;
    bool deleted_;
};

}  // namespace drovane
