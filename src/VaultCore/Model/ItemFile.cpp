#include "Model/ItemFile.h"

#include <algorithm>
#include <limits>

#include "Crypto/AEAD.h"
#include "Model/BigEndian.h"
#include "Model/ItemOverviewReader.h"
#include "Model/SecretJSON.h"
#include "VaultError.h"

namespace drovane::ItemFile {

namespace {

constexpr size_t lengthBytes = 4;
constexpr uint8_t madeFromForm = 1;   // the first byte of a record's plain text
constexpr size_t identityBytes = 20;  // a Git blob identifier: SHA-1

struct Box {
    ByteView bytes;
    size_t next;  // the offset just behind the box
};

// The length-prefixed box at `offset`.
Box readBox(ByteView data, size_t offset) {
    if (data.size() < offset + lengthBytes) throw VaultError::corruptItemData();
    const auto length = BigEndian::read<uint32_t>(data, offset, lengthBytes);
    size_t start = offset + lengthBytes;
    if (data.size() - start < length) throw VaultError::corruptItemData();
    return Box{data.subspan(start, length), start + length};
}

void appendBox(Bytes& out, ByteView box) {
    if (box.size() > std::numeric_limits<uint32_t>::max()) throw VaultError::corruptItemData();
    BigEndian::append(out, static_cast<uint32_t>(box.size()), lengthBytes);
    out.insert(out.end(), box.begin(), box.end());
}

// The value's JSON in guarded memory; the tree's copies of the texts are wiped too.
SecureBytes plainJSON(JSONCoding::JSON json) {
    SecureBytes plain = SecretJSON::encode(json);
    JSONCoding::wipeStrings(json);
    return plain;
}

// The record's plain text for `madeFrom`: the form byte and the first madeFromCap identifiers as raw bytes.
SecureBytes madeFromRecord(const std::vector<std::string>& madeFrom) {
    const size_t count = std::min(madeFrom.size(), madeFromCap);
    SecureBytes record(1 + count * identityBytes);
    uint8_t* out = record.data();
    *out++ = madeFromForm;
    for (size_t i = 0; i < count; ++i) {
        const std::string& identity = madeFrom[i];
        if (identity.size() != 2 * identityBytes) throw VaultError::corruptItemData();
        for (size_t at = 0; at < identity.size(); at += 2) {
            int high = hexDigitValue(identity[at]), low = hexDigitValue(identity[at + 1]);
            if (high < 0 || low < 0) throw VaultError::corruptItemData();
            *out++ = static_cast<uint8_t>(high << 4 | low);
        }
    }
    return record;
}

}  // namespace

Bytes encode(const ItemOverview& overview, const ItemDetails* details, uint64_t version, bool deleted,
             const VaultKeys& keys, const std::vector<std::string>& madeFrom, const VersionVector* seen) {
    Bytes header = ItemFileHeader(overview.id(), version, overview.updatedAt, deleted).encoded();
    Bytes out = header;
    // Only the two guarded buffers the boxes need: each maps pages of its own, which costs more than sealing a box.
    try {
        appendBox(out, AEAD::seal(plainJSON(overview.toJSON()), keys.overview(), header));
        if (details)
            appendBox(out, AEAD::seal(plainJSON(details->toJSON()), keys.item(), header));
        else
            out.insert(out.end(), lengthBytes, 0);
        // Sealed over everything before it: a record moved to another file, or to another version of this one,
        // no longer opens.
        if (!madeFrom.empty() || seen) appendBox(out, AEAD::seal(madeFromRecord(madeFrom), keys.item(), out));
        if (seen) {
            SecureBytes vector(seen->encoded());
            appendBox(out, AEAD::seal(vector, keys.item(), out));
        }
    } catch (const JSONCoding::Error&) {
        throw VaultError::corruptItemData();  // a time out of range
    } catch (const JSONCoding::JSON::exception&) {
        throw VaultError::corruptItemData();  // text that is not UTF-8
    }
    return out;
}

ItemFileHeader decodeHeader(ByteView data) { return ItemFileHeader::decode(data); }

namespace {

// The overview in the opened box `plain` of the file with `header`.
DecodedOverview overviewFromBox(const ItemFileHeader& header, ByteView plain) {
    std::optional<ItemOverview> overview;
    try {
        overview = ItemOverviewReader::read(plain);
    } catch (const std::exception&) {
        throw VaultError::corruptItemData();
    }
    if (overview->id() != header.id()) throw VaultError::corruptItemData();
    return DecodedOverview{header, std::move(*overview)};
}

}  // namespace

DecodedOverview decodeOverview(ByteView data, const VaultKeys& keys) {
    ItemFileHeader header = ItemFileHeader::decode(data);
    Box box = readBox(data, ItemFileHeader::size);
    SecureBytes plain = AEAD::open(box.bytes, keys.overview(), data.first(ItemFileHeader::size));
    return overviewFromBox(header, plain.view());
}

DecodedOverview decodeOverview(ByteView data, const VaultKeys& keys, GuardedScratch& scratch) {
    ItemFileHeader header = ItemFileHeader::decode(data);
    Box box = readBox(data, ItemFileHeader::size);
    ByteView plain = AEAD::open(box.bytes, keys.overview(), data.first(ItemFileHeader::size), scratch);
    try {
        DecodedOverview decoded = overviewFromBox(header, plain);
        scratch.wipe();
        return decoded;
    } catch (...) {
        scratch.wipe();  // a box that holds no overview is not left readable until the next one
        throw;
    }
}

ItemDetails decodeDetails(ByteView data, const VaultKeys& keys) {
    ItemFileHeader::decode(data);
    Box overviewBox = readBox(data, ItemFileHeader::size);
    Box box = readBox(data, overviewBox.next);
    if (box.bytes.empty()) throw VaultError::corruptItemData();
    SecureBytes plain = AEAD::open(box.bytes, keys.item(), data.first(ItemFileHeader::size));
    JSONCoding::JSON json;
    try {
        json = SecretJSON::decode(plain.view());
        ItemDetails details = ItemDetails::fromJSON(json);
        JSONCoding::wipeStrings(json);
        return details;
    } catch (const std::exception&) {
        JSONCoding::wipeStrings(json);
        throw VaultError::corruptItemData();
    }
}

void checkDetails(ByteView data, const VaultKeys& keys, GuardedScratch& scratch) {
    ItemFileHeader::decode(data);
    Box overviewBox = readBox(data, ItemFileHeader::size);
    Box box = readBox(data, overviewBox.next);
    if (box.bytes.empty()) throw VaultError::corruptItemData();
    AEAD::open(box.bytes, keys.item(), data.first(ItemFileHeader::size), scratch);
    scratch.wipe();
}

namespace {

// The plain text of the box at `offset`, sealed over every byte before it; nullopt when there is no box there, or it
// does not open for this file (a record moved from another file, or bytes that are no record). A wrong key throws.
std::optional<SecureBytes> openRecordBox(ByteView data, size_t offset, const VaultKeys& keys, size_t& next) {
    if (data.size() == offset) return std::nullopt;
    try {
        Box box = readBox(data, offset);
        next = box.next;
        return AEAD::open(box.bytes, keys.item(), data.first(offset));
    } catch (const VaultError& error) {
        if (error.kind() == VaultError::Kind::cryptoFailure) throw;  // a wrong key, not a wrong record
        return std::nullopt;
    }
}

std::vector<std::string> madeFromOf(ByteView record) {
    std::vector<std::string> madeFrom;
    if (record.empty() || record[0] != madeFromForm || (record.size() - 1) % identityBytes != 0) return madeFrom;
    for (size_t at = 1; at < record.size() && madeFrom.size() < madeFromCap; at += identityBytes)
        madeFrom.push_back(hexEncode(record.subspan(at, identityBytes)));
    return madeFrom;
}

// The record of earlier copies, the box behind the details box (see openRecordBox).
std::optional<SecureBytes> openMadeFromBox(ByteView data, const VaultKeys& keys, size_t& next) {
    ItemFileHeader::decode(data);
    Box overviewBox = readBox(data, ItemFileHeader::size);
    Box detailsBox = readBox(data, overviewBox.next);
    return openRecordBox(data, detailsBox.next, keys, next);
}

}  // namespace

std::vector<std::string> decodeMadeFrom(ByteView data, const VaultKeys& keys) {
    size_t next = 0;
    std::optional<SecureBytes> record = openMadeFromBox(data, keys, next);
    return record ? madeFromOf(record->view()) : std::vector<std::string>{};
}

CopyRecord decodeRecord(ByteView data, const VaultKeys& keys) {
    CopyRecord copy;
    size_t recordEnd = 0, vectorEnd = 0;
    std::optional<SecureBytes> record = openMadeFromBox(data, keys, recordEnd);
    if (!record) return copy;
    copy.madeFrom = madeFromOf(record->view());
    if (std::optional<SecureBytes> vector = openRecordBox(data, recordEnd, keys, vectorEnd))
        copy.seen = VersionVector::decode(vector->view());
    return copy;
}

}  // namespace drovane::ItemFile
