// "manifest.vman" as it arrives (mode 0), and the JSON behind a tag that verifies (mode 1), which only a holder of
// the vault key can write.

#include "Crypto/Hash.h"
#include "FuzzSupport.h"
#include "Model/ManifestFile.h"
#include "VaultError.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [mode, rest] = fuzz::split(data, size);
    const SecureBytes& key = fuzz::keys().manifest();
    Bytes file(rest.begin(), rest.end());
    if (mode % 2 == 1) {
        Bytes tag = Hash::hmacSHA256(key, rest);
        file.insert(file.end(), tag.begin(), tag.end());
    }
    try {
        Manifest manifest = ManifestFile::decode(file, key);
        ManifestFile::decode(ManifestFile::encode(manifest, key), key);
    } catch (const VaultError&) {
    }
    return 0;
}
