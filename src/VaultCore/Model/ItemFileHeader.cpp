/*
 * Writes and reads the 41-byte clear-text header of an item file at fixed offsets, with updatedAt
 * held as whole milliseconds.
 */
#include "Model/ItemFileHeader.h"

#include <algorithm>

#include "Model/BigEndian.h"
#include "VaultError.h"

namespace drovane {

ItemFileHeader::ItemFileHeader(UUID id, uint64_t version, Timestamp updatedAt, bool deleted)
    : id_(id), version_(version), updatedAt_(millisecondPrecision(updatedAt)), deleted_(deleted) {}

Bytes ItemFileHeader::encoded() const {
    auto milliseconds = millisecondsSince1970(updatedAt_);
    // A time whose milliseconds do not fit signed 64 bits gives no header at all.
    if (!milliseconds) throw VaultError::corruptItemData();
    Bytes out(magic.begin(), magic.end());
    out.reserve(size);
    out.insert(out.end(), id_.bytes.begin(), id_.bytes.end());
    BigEndian::append(out, version_);
    BigEndian::append(out, static_cast<uint64_t>(*milliseconds));
    out.push_back(deleted_ ? 1 : 0);
    out.insert(out.end(), 4, 0);
    return out;
}

ItemFileHeader ItemFileHeader::decode(ByteView data) {
    if (data.size() < size || !std::equal(magic.begin(), magic.end(), data.begin()))
        throw VaultError::corruptItemData();
    UUID id;
    std::copy_n(data.begin() + 4, id.bytes.size(), id.bytes.begin());
    // Read unsigned, then taken as signed: -1500 ms, written as its two's complement, reads back
    // as -1.5 seconds.
    auto milliseconds = static_cast<int64_t>(BigEndian::read<uint64_t>(data, 28));
    // Only the byte 1 means deleted.
    return ItemFileHeader(id, BigEndian::read<uint64_t>(data, 20), static_cast<double>(milliseconds) / 1000.0,
                          data[36] == 1);
}

}  // namespace drovane
