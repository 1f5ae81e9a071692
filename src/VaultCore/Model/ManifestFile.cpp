#include "Model/ManifestFile.h"

#include <charconv>

#include "Crypto/Hash.h"
#include "VaultError.h"

namespace drovane::ManifestFile {

namespace {

constexpr size_t keyBytes = 32;  // libsodium's HMAC-SHA256 key length

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// A JSON string exactly as JSONCoding writes it. Item ids need no escaping; anything else takes the library's path.
void appendString(Bytes& out, const std::string& text) {
    bool plain = true;
    for (unsigned char c : text) plain = plain && c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    if (!plain)
        return append(out, JSONCoding::JSON(text).dump(-1, ' ', false, JSONCoding::JSON::error_handler_t::strict));
    out.push_back('"');
    append(out, text);
    out.push_back('"');
}

void appendNumber(Bytes& out, uint64_t value) {
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    append(out, std::string_view(digits, end - digits));
}

// The same bytes as JSONCoding::encode(manifest.toJSON()) (compact, keys sorted), written straight into one buffer
// with room for the tag: every save writes the whole manifest, and a vault of 10,000 items must not build a JSON
// tree of them each time.
Bytes encodeJSON(const Manifest& manifest) {
    Bytes out;
    out.reserve(96 + manifest.versions.size() * 48 + macBytes);
    append(out, "{\"deviceID\":");
    appendString(out, manifest.deviceID.uuidString());
    append(out, ",\"generation\":");
    appendNumber(out, manifest.generation);
    append(out, ",\"headerHash\":");
    appendString(out, base64Encode(manifest.headerHash));
    append(out, ",\"versions\":{");
    bool first = true;
    for (const auto& [item, version] : manifest.versions) {  // std::map: sorted as the JSON library sorts keys
        if (!first) out.push_back(',');
        first = false;
        appendString(out, item);
        out.push_back(':');
        appendNumber(out, version);
    }
    append(out, "}}");
    return out;
}

}  // namespace

Bytes encode(const Manifest& manifest, const SecureBytes& key) {
    if (key.count() != keyBytes) throw VaultError::cryptoFailure();
    Bytes out = encodeJSON(manifest);
    Bytes tag = Hash::hmacSHA256(key, out);
    out.insert(out.end(), tag.begin(), tag.end());
    return out;
}

Manifest decode(ByteView data, const SecureBytes& key) {
    if (key.count() != keyBytes) throw VaultError::cryptoFailure();
    if (data.size() <= macBytes) throw VaultError::corruptManifest();
    ByteView body = data.first(data.size() - macBytes);
    if (!Hash::verifyHMACSHA256(key, body, data.last(macBytes))) throw VaultError::corruptManifest();
    try {
        return Manifest::fromJSON(JSONCoding::decode(body));
    } catch (const std::exception&) {
        throw VaultError::corruptManifest();
    }
}

Bytes sha256(ByteView data) { return Hash::sha256(data); }

}  // namespace drovane::ManifestFile
