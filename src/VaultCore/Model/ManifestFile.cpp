#include "Model/ManifestFile.h"

#include "Crypto/Hash.h"
#include "VaultError.h"

namespace drovane::ManifestFile {

namespace {

constexpr size_t keyBytes = 32;  // libsodium's HMAC-SHA256 key length

}  // namespace

Bytes encode(const Manifest& manifest, const SecureBytes& key) {
    if (key.count() != keyBytes) throw VaultError::cryptoFailure();
    Bytes out = manifest.encodedJSON(macBytes);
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
        return Manifest::decodedJSON(body);
    } catch (const std::exception&) {
        throw VaultError::corruptManifest();
    }
}

Bytes sha256(ByteView data) { return Hash::sha256(data); }

}  // namespace drovane::ManifestFile
