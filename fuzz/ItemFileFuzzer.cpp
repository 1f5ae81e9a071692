// Item files: the clear header, both boxes and the record of earlier copies of a whole file (mode 0), what only a
// holder of the vault key can write inside the boxes (mode 1: the overview's JSON, mode 2: the details' JSON, mode 3:
// the record's plain text, sealed here behind a fixed header and boxes), and what anybody can put where the record
// goes (mode 4: raw bytes after the details box of a good item). A file that decodes must encode again and decode to
// the same item, made from the same copies.

#include <cstdlib>

#include "Crypto/AEAD.h"
#include "FuzzSupport.h"
#include "Model/ItemFile.h"
#include "VaultError.h"

using namespace drovane;

namespace {

void appendBox(Bytes& file, ByteView plain, const SecureBytes& key, ByteView header) {
    Bytes box = AEAD::seal(SecureBytes(plain), key, header);
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(box.size() >> shift));
    file.insert(file.end(), box.begin(), box.end());
}

Bytes sealedFile(uint8_t mode, ByteView plain) {
    static const UUID id = *UUID::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    Bytes header = ItemFileHeader(id, 1, 1.5, false).encoded();
    Bytes file = header;
    const std::string overview = R"({"bundleIDs":[],"createdAt":1000,"favorite":false,)"
                                 R"("id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","tags":[],"title":"t","type":"login",)"
                                 R"("updatedAt":1500,"urls":[]})";
    appendBox(file, mode == 1 ? plain : asBytes(mode >= 3 ? overview : "{}"), fuzz::keys().overview(), header);
    appendBox(file, mode == 2 ? plain : asBytes("{}"), fuzz::keys().item(), header);
    if (mode == 3) {
        const Bytes before = file;
        appendBox(file, plain, fuzz::keys().item(), before);
    }
    if (mode == 4) file.insert(file.end(), plain.begin(), plain.end());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [mode, rest] = fuzz::split(data, size);
    mode %= 5;
    const Bytes file = mode == 0 ? Bytes(rest.begin(), rest.end()) : sealedFile(mode, rest);
    const VaultKeys& keys = fuzz::keys();
    try {
        ItemFile::decodeHeader(file);
    } catch (const VaultError&) {
    }
    std::optional<ItemFile::DecodedOverview> overview;
    std::optional<ItemDetails> details;
    try {
        overview = ItemFile::decodeOverview(file, keys);
    } catch (const VaultError&) {
    }
    try {
        details = ItemFile::decodeDetails(file, keys);
    } catch (const VaultError&) {
    }
    std::vector<std::string> madeFrom;
    try {
        madeFrom = ItemFile::decodeMadeFrom(file, keys);
    } catch (const VaultError&) {
    }
    if (!overview) return 0;
    Bytes again;
    try {
        again = ItemFile::encode(overview->overview, details ? &*details : nullptr, overview->header.version(),
                                 overview->header.deleted(), keys, madeFrom);
    } catch (const VaultError&) {
        return 0;  // an item the file held but that cannot be written again is refused with the store's own error
    }
    if (!(ItemFile::decodeOverview(again, keys).overview == overview->overview)) std::abort();
    if (details && !(ItemFile::decodeDetails(again, keys) == *details)) std::abort();
    if (ItemFile::decodeMadeFrom(again, keys) != madeFrom) std::abort();
    return 0;
}
