#include "Model/ItemFileHeader.h"

#include <algorithm>

#include "VaultError.h"

namespace drovane {

namespace {

void appendBigEndian(Bytes& out, uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint64_t readBigEndian(ByteView data, size_t offset) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) value = value << 8 | data[offset + i];
    return value;
}

}  // namespace

ItemFileHeader::ItemFileHeader(UUID id, uint64_t version, Timestamp updatedAt, bool deleted)
    : id_(id), version_(version), updatedAt_(millisecondPrecision(updatedAt)), deleted_(deleted) {}

Bytes ItemFileHeader::encoded() const {
    auto milliseconds = millisecondsSince1970(updatedAt_);
    if (!milliseconds) throw VaultError::corruptItemData();
    Bytes out(magic.begin(), magic.end());
    out.reserve(size);
    out.insert(out.end(), id_.bytes.begin(), id_.bytes.end());
    appendBigEndian(out, version_);
    appendBigEndian(out, static_cast<uint64_t>(*milliseconds));
    out.push_back(deleted_ ? 1 : 0);
    out.insert(out.end(), 4, 0);
    return out;
}

ItemFileHeader ItemFileHeader::decode(ByteView data) {
    if (data.size() < size || !std::equal(magic.begin(), magic.end(), data.begin()))
        throw VaultError::corruptItemData();
    UUID id;
    std::copy_n(data.begin() + 4, id.bytes.size(), id.bytes.begin());
    auto milliseconds = static_cast<int64_t>(readBigEndian(data, 28));
    return ItemFileHeader(id, readBigEndian(data, 20), static_cast<double>(milliseconds) / 1000.0, data[36] == 1);
}

}  // namespace drovane
