/*
 * Seals and opens XChaCha20-Poly1305 boxes through libsodium, with the random nonce stored in
 * front of the ciphertext and tag. Both open overloads share one key-and-length check and one
 * decryption routine. They differ only in where the plaintext goes: a new SecureBytes, or a span
 * lent from a GuardedScratch.
 */
#include "Crypto/AEAD.h"

#include <sodium.h>

#include "Crypto/Sodium.h"
#include "VaultError.h"

namespace drovane::AEAD {

// These tie the header's sizes to libsodium's, so a mismatch fails the build instead of producing
// misread boxes.
static_assert(keyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(nonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(tagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);

Bytes seal(const SecureBytes& plaintext, const SecureBytes& key, ByteView aad) {
    Sodium::ensureInitialized();
    if (key.count() != keyBytes) throw VaultError::cryptoFailure();
    // The second bound keeps overheadBytes plus the plaintext's length from wrapping size_t when
    // the box is sized below.
    if (plaintext.count() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX ||
        plaintext.count() > SIZE_MAX - overheadBytes) {
        throw VaultError::cryptoFailure();
    }
    Bytes box(overheadBytes + plaintext.count());
    // The nonce is written into the box's first 24 bytes, and encryption reads it back from there.
    // For a 10-byte plaintext the box is 50 bytes: 24 of nonce, 10 of ciphertext, 16 of tag.
    randombytes_buf(box.data(), nonceBytes);
    unsigned long long written = 0;
    int result = crypto_aead_xchacha20poly1305_ietf_encrypt(box.data() + nonceBytes, &written, plaintext.data(),
                                                            plaintext.count(), aad.data(), aad.size(), nullptr,
                                                            box.data(), key.data());
    if (result != 0 || written != plaintext.count() + tagBytes) throw VaultError::cryptoFailure();
    return box;
}

namespace {

// Decrypts the box into `plaintext` (its length less 40 bytes); the caller has checked the key and the length.
void openInto(std::span<uint8_t> plaintext, ByteView box, const SecureBytes& key, ByteView aad) {
    unsigned long long written = 0;
    // Ciphertext and tag are passed together as everything after the nonce; the nonce is read from
    // the box's start.
    int result = crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), &written, nullptr,
                                                            box.data() + nonceBytes, box.size() - nonceBytes,
                                                            aad.data(), aad.size(), box.data(), key.data());
    if (result != 0) throw VaultError::authenticationFailed();
}

void checkKeyAndBox(ByteView box, const SecureBytes& key) {
    Sodium::ensureInitialized();
    if (key.count() != keyBytes) throw VaultError::cryptoFailure();
    // A box too short to hold a nonce and a tag is reported as authenticationFailed, the same as a
    // box with a changed byte.
    if (box.size() < overheadBytes) throw VaultError::authenticationFailed();
}

}  // namespace

SecureBytes open(ByteView box, const SecureBytes& key, ByteView aad) {
    checkKeyAndBox(box, key);
    SecureBytes plaintext(box.size() - overheadBytes);
    openInto(plaintext.mutableView(), box, key, aad);  // on failure, plaintext's destructor wipes it
    return plaintext;
}

ByteView open(ByteView box, const SecureBytes& key, ByteView aad, GuardedScratch& scratch) {
    checkKeyAndBox(box, key);
    std::span<uint8_t> plaintext = scratch.lend(box.size() - overheadBytes);
    try {
        openInto(plaintext, box, key, aad);
    } catch (...) {
        scratch.wipe();
        throw;
    }
    return plaintext;
}

}  // namespace drovane::AEAD
