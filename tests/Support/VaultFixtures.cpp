/*
 * Test helpers that build vaults and items: a vault whose key derivation uses small settings,
 * login overviews and details, and a way to corrupt the details box of an item file. damageDetails
 * walks the file's length-prefixed boxes to find the details.
 */
#include "Support/VaultFixtures.h"

#include <stdexcept>

#include "Model/ItemFileHeader.h"
#include "Model/Timestamp.h"
#include "Support/FileContents.h"

namespace drovane::test {

KDFParams fastKDFParams() {
    KDFParams params = KDFParams::fresh();
    // Small memory and a single pass keep each key derivation quick.
    params.memoryKiB = 8;
    params.iterations = 1;
    return params;
}

SecureBytes password(const std::string& text) { return SecureBytes::fromUTF8(text); }

std::shared_ptr<VaultStore> makeVault(const std::filesystem::path& folder, const UUID& deviceID,
                                      const std::string& masterPassword) {
    return VaultStore::create(folder, password(masterPassword), fastKDFParams(), deviceID);
}

ItemOverview loginOverview(const std::string& title, const UUID& id) {
    Timestamp t = now();
    return ItemOverview(id, ItemType::login, title, "alice@example.com", {"https://" + title + ".example.com"}, {},
                        {}, std::nullopt, false, t, t);
}

ItemDetails loginDetails(const std::string& password, const std::string& notes) {
    ItemFields fields{{"password", password}};
    // An empty note leaves the notes field out.
    if (!notes.empty()) fields["notes"] = notes;
    return ItemDetails(std::move(fields), {});
}

void damageDetails(const std::filesystem::path& itemFile) {
    Bytes data = readBytes(itemFile);
    // Header, then two boxes each behind its 32-bit big-endian length: the overview's, then the details'.
    const auto lengthAt = [&](size_t offset) -> size_t {
        if (data.size() < offset + 4) throw std::logic_error("the item file ends early");
        return size_t(data[offset]) << 24 | size_t(data[offset + 1]) << 16 | size_t(data[offset + 2]) << 8 |
               data[offset + 3];
    };
    // Skips the header, the overview's length field and the overview box to reach the details'
    // length field; e.g. a header of H bytes and a 100-byte overview give H + 104.
    const size_t details = ItemFileHeader::size + 4 + lengthAt(ItemFileHeader::size);
    const size_t length = lengthAt(details);
    // An empty details box, or one longer than the data that remains, throws.
    if (length == 0 || data.size() < details + 4 + length) throw std::logic_error("the item file has no details");
    // Flips the low bit of the middle byte of the details box, so the framing stays intact while
    // its content changes; e.g. length 80 flips byte details + 44.
    data[details + 4 + length / 2] ^= 0x01;
    writeBytes(itemFile, data);
}

}  // namespace drovane::test
