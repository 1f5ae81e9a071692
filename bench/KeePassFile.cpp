/*
 * Writes the bench's items as a KDBX 3.1 file in one pass: a header of id, length and value
 * fields, then the encrypted payload. The key comes from hashing the password twice, running
 * transformRounds AES-256-ECB rounds keyed by the transform seed, then hashing the result after
 * the master seed. The items' XML is cut into hashed blocks, led by the start bytes, and encrypted
 * with AES-256-CBC under that key. The seeds, the IV and the root group's UUID are drawn afresh on
 * each call, so two writes of the same items differ.
 */
#include "KeePassFile.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "Bytes.h"
#include "Crypto/Hash.h"
#include "Crypto/Sodium.h"

namespace drovane::bench::KeePassFile {

namespace {

// Written into header field 6 and also used to count the transform loop in write, so the file
// states the rounds it was made with.
constexpr uint64_t transformRounds = 1;

void appendLittleEndian(Bytes& out, uint64_t value, int byteCount) {
    // Lowest byte first, and bits above byteCount bytes are dropped: 0x0102 in 2 bytes gives 02
    // 01.
    for (int i = 0; i < byteCount; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void appendField(Bytes& header, uint8_t id, ByteView value) {
    header.push_back(id);
    appendLittleEndian(header, value.size(), 2);
    header.insert(header.end(), value.begin(), value.end());
}

Bytes littleEndian(uint64_t value, int byteCount) {
    Bytes out;
    appendLittleEndian(out, value, byteCount);
    return out;
}

Bytes joined(ByteView a, ByteView b) {
    Bytes out(a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// AES-256 in ECB mode without padding (the key transformation) or CBC with PKCS #7 padding (the payload).
Bytes aes256(const EVP_CIPHER* cipher, ByteView key, ByteView iv, ByteView data, bool padding) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // Leaves room for one extra block, since PKCS #7 padding adds 1 to 16 bytes. Without padding
    // the data must be a whole number of 16-byte blocks, or the final step fails and this throws.
    Bytes out(data.size() + 16);
    int written = 0, last = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data()) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0) != 1 ||
        EVP_EncryptUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out.data() + written, &last) != 1)
        throw std::runtime_error("AES failed");
    out.resize(static_cast<size_t>(written + last));
    return out;
}

// Only &, <, > and the double quote are replaced, and every other character passes unchanged: a<b
// becomes a&lt;b.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void appendString(std::string& xml, std::string_view key, std::string_view value) {
    xml += "<String><Key>" + escaped(key) + "</Key><Value>" + escaped(value) + "</Value></String>";
}

// One entry; `replaced` puts an earlier value in place of one field, for a history entry.
void appendEntry(std::string& xml, const GeneratedItem& item, const SecretRevision* replaced) {
    const ItemOverview& o = item.overview;
    xml += "<Entry><UUID>" + base64Encode(o.id().bytes) + "</UUID>";
    std::string tags;
    // Tags are joined with semicolons, so work and mail give "work;mail". The element is left out
    // when there are no tags.
    for (const std::string& tag : o.tags) tags += (tags.empty() ? "" : ";") + tag;
    if (!tags.empty()) xml += "<Tags>" + escaped(tags) + "</Tags>";
    appendString(xml, "Title", o.title);
    appendString(xml, "UserName", o.username.value_or(""));
    appendString(xml, "URL", o.urls.empty() ? "" : o.urls.front());
    const std::string& primary = o.type.primarySecretField();
    for (const auto& [field, stored] : item.details.fields) {
        // In a history entry only the revised field takes its earlier value, and every other field
        // keeps its current one.
        const std::string& value = replaced && replaced->field == field ? replaced->value : stored;
        appendString(xml, field == primary ? "Password" : field == "notes" ? "Notes" : field, value);
    }
    // History entries are written with `replaced` set, so they carry no history of their own and
    // the recursion goes one level deep. Each of them keeps the item's UUID.
    if (!replaced && !item.details.history.empty()) {
        xml += "<History>";
        for (const SecretRevision& revision : item.details.history) appendEntry(xml, item, &revision);
        xml += "</History>";
    }
    xml += "</Entry>";
}

std::string databaseXML(const std::vector<GeneratedItem>& items) {
    // The root group gets a random UUID on each call, and every item becomes an entry directly
    // inside it.
    std::string xml = R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)"
                      "<KeePassFile><Meta><Generator>drovane-bench</Generator><DatabaseName>bench</DatabaseName>"
                      "</Meta><Root><Group><UUID>" +
                      base64Encode(Sodium::randomData(16)) + "</UUID><Name>Root</Name>";
    for (const GeneratedItem& item : items) appendEntry(xml, item, nullptr);
    return xml + "</Group></Root></KeePassFile>";
}

// The payload's hashed blocks: index, SHA-256 of the data, length, data; an empty block ends them.
Bytes hashedBlocks(ByteView data) {
    // Blocks are 1 MiB. 2.5 MiB of XML gives blocks 0 and 1 of 1 MiB, block 2 of 0.5 MiB and an
    // empty block 3. Exactly 1 MiB gives one full block and then an empty one.
    constexpr size_t blockSize = 1 << 20;
    Bytes out;
    uint32_t index = 0;
    for (size_t offset = 0;; offset += blockSize) {
        // Clamping the offset to the size lets the pass after the last byte yield the empty
        // closing block, which carries 32 zero bytes in place of a hash.
        ByteView block = data.subspan(std::min(offset, data.size()),
                                      std::min(blockSize, data.size() - std::min(offset, data.size())));
        appendLittleEndian(out, index++, 4);
        Bytes hash = block.empty() ? Bytes(32, 0) : Hash::sha256(block);
        out.insert(out.end(), hash.begin(), hash.end());
        appendLittleEndian(out, block.size(), 4);
        out.insert(out.end(), block.begin(), block.end());
        if (block.empty()) return out;
    }
}

}  // namespace

void write(const std::filesystem::path& path, const std::vector<GeneratedItem>& items, std::string_view password) {
    Bytes masterSeed = Sodium::randomData(32), transformSeed = Sodium::randomData(32), iv = Sodium::randomData(16),
          streamKey = Sodium::randomData(32), startBytes = Sodium::randomData(32);

    Bytes header{0x03, 0xd9, 0xa2, 0x9a, 0x67, 0xfb, 0x4b, 0xb5, 0x01, 0x00, 0x03, 0x00};  // signatures, version 3.1
    const Bytes aesCipher{0x31, 0xc1, 0xf2, 0xe6, 0xbf, 0x71, 0x43, 0x50,
                          0xbe, 0x58, 0x05, 0x21, 0x6a, 0xfc, 0x5a, 0xff};
    appendField(header, 2, aesCipher);
    appendField(header, 3, littleEndian(0, 4));  // no compression
    appendField(header, 4, masterSeed);
    appendField(header, 5, transformSeed);
    appendField(header, 6, littleEndian(transformRounds, 8));
    appendField(header, 7, iv);
    appendField(header, 8, streamKey);
    appendField(header, 9, startBytes);
    appendField(header, 10, littleEndian(2, 4));  // Salsa20 for protected values; none is protected
    // Field 0 closes the header, and the encrypted payload follows it directly.
    appendField(header, 0, Bytes{0x0d, 0x0a, 0x0d, 0x0a});

    Bytes key = Hash::sha256(Hash::sha256(asBytes(password)));  // the composite key of a password alone
    for (uint64_t round = 0; round < transformRounds; ++round)
        key = aes256(EVP_aes_256_ecb(), transformSeed, {}, key, false);
    // The master key is SHA-256 of the master seed followed by SHA-256 of the transformed key.
    Bytes masterKey = Hash::sha256(joined(masterSeed, Hash::sha256(key)));

    std::string xml = databaseXML(items);
    // The start bytes written into header field 9 also lead the plaintext, so both copies must
    // come from this one value.
    Bytes payload = aes256(EVP_aes_256_cbc(), masterKey, iv, joined(startBytes, hashedBlocks(asBytes(xml))), true);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    // A file that could not be opened also fails here, because writes to a failed stream leave it
    // failed.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace drovane::bench::KeePassFile
