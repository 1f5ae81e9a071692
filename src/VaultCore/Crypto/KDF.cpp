/*
 * Derives keys in two ways. deriveKEK first checks the header's Argon2id parameters against the
 * KDF.h limits, then stretches the password with libsodium. hkdfSHA256 expands an existing key
 * through OpenSSL's HKDF. Neither function keeps state between calls, and each output is held in a
 * SecureBytes that wipes itself on every way out.
 */
#include "Crypto/KDF.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <sodium.h>

#include <memory>

#include "Crypto/Sodium.h"
#include "VaultError.h"

namespace drovane::KDF {

namespace {

// The salt must be exactly 16 bytes and parallelism exactly 1, because libsodium's crypto_pwhash
// takes no parallelism argument and always runs one lane.
bool isInRange(const KDFParams& params) {
    return params.salt.size() == KDFParams::saltBytes && params.parallelism == 1 &&
           params.iterations >= minIterations && params.iterations <= maxIterations &&
           params.memoryKiB >= minMemoryKiB && params.memoryKiB <= maxMemoryKiB;
}

// OpenSSL wants non-const pointers in its parameter records even for input it only reads.
void* mutableBytes(ByteView bytes) { return const_cast<uint8_t*>(bytes.data()); }

}  // namespace

SecureBytes deriveKEK(const SecureBytes& password, const KDFParams& params) {
    Sodium::ensureInitialized();
    static_assert(KDFParams::saltBytes == crypto_pwhash_SALTBYTES);
    // A failed range check is reported as a corrupt header, since these values are read from the
    // vault file.
    if (!isInRange(params)) throw VaultError::corruptHeader();
    SecureBytes key(kekBytes);
    // memoryKiB is widened before multiplying, so the default of 262144 KiB becomes 268435456
    // bytes.
    int result = crypto_pwhash(key.data(), key.count(), reinterpret_cast<const char*>(password.data()),
                               password.count(), params.salt.data(), params.iterations,
                               static_cast<size_t>(params.memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13);
    if (result != 0) throw VaultError::cryptoFailure();  // key's destructor wipes it
    return key;
}

SecureBytes hkdfSHA256(ByteView inputKey, ByteView salt, ByteView info, size_t count) {
    if (count > hkdfMaxBytes || inputKey.empty()) throw VaultError::cryptoFailure();
    SecureBytes output(count);
    // A zero count returns the empty buffer without fetching anything from OpenSSL.
    if (count == 0) return output;

    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
    if (!kdf) throw VaultError::cryptoFailure();
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
    if (!context) throw VaultError::cryptoFailure();

    char digest[] = "SHA256";
    // Five records cover the worst case: digest, key, info, salt and the end marker.
    OSSL_PARAM records[5];
    OSSL_PARAM* record = records;
    *record++ = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    *record++ = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, mutableBytes(inputKey), inputKey.size());
    *record++ = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, mutableBytes(info), info.size());
    // With no salt record, OpenSSL's HKDF uses the RFC 5869 default salt, which is zeros as long
    // as the hash.
    if (!salt.empty())
        *record++ = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, mutableBytes(salt), salt.size());
    *record = OSSL_PARAM_construct_end();

    if (EVP_KDF_derive(context.get(), output.data(), output.count(), records) != 1) throw VaultError::cryptoFailure();
    return output;
}

}  // namespace drovane::KDF
