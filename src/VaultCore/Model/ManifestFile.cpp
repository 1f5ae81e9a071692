/*
 * Seals a manifest by appending the HMAC-SHA256 tag of its JSON, and opens such bytes by checking
 * the key length, the size and the tag before any JSON is parsed.
 */
#include "Model/ManifestFile.h"

#include "Crypto/Hash.h"
#include "VaultError.h"

namespace drovane::ManifestFile {

namespace {

constexpr size_t keyBytes = 32;  // libsodium's HMAC-SHA256 key length

Bytes sealed(Bytes json, const SecureBytes& key) {
    Bytes tag = Hash::hmacSHA256(key, json);
    json.insert(json.end(), tag.begin(), tag.end());
    return json;
}

}  // namespace

Bytes encode(const Manifest& manifest, const SecureBytes& key) {
    if (key.count() != keyBytes) throw VaultError::cryptoFailure();
    // encodedJSON leaves macBytes of spare room, so appending the tag in sealed needs no further
    // allocation.
    return sealed(manifest.encodedJSON(macBytes), key);
}

Bytes encode(const Manifest& manifest, const ManifestText& text, const SecureBytes& key) {
    if (key.count() != keyBytes) throw VaultError::cryptoFailure();
    return sealed(text.encode(manifest, macBytes), key);
}

Manifest decode(ByteView data, const SecureBytes& key) {
    if (key.count() != keyBytes) throw VaultError::cryptoFailure();
    // Exactly 32 bytes would leave an empty body, so that size is refused as well.
    if (data.size() <= macBytes) throw VaultError::corruptManifest();
    ByteView body = data.first(data.size() - macBytes);
    // The tag is checked over the body before parsing, so bytes without a valid tag never reach
    // the JSON decoder.
    if (!Hash::verifyHMACSHA256(key, body, data.last(macBytes))) throw VaultError::corruptManifest();
    try {
        return Manifest::decodedJSON(body);
    } catch (const std::exception&) {
        throw VaultError::corruptManifest();
    }
}

Bytes sha256(ByteView data) { return Hash::sha256(data); }

}  // namespace drovane::ManifestFile
