/*
 * Checks that AEAD::seal lays a box out as a 24-byte nonce, the ciphertext and a tag, 40 bytes
 * more than the plaintext, and that AEAD::open gives the plaintext back only under the same key
 * and associated data. Failures are compared by kind through errorKindOf. A key of the wrong
 * length is cryptoFailure, and it is found before the box is looked at. Any short, cut or altered
 * box, wrong key or wrong associated data is authenticationFailed. The overload taking a
 * GuardedScratch opens into that buffer and returns a view of it, which a failed open leaves
 * zeroed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Crypto/AEAD.h"
#include "Crypto/Sodium.h"
#include "CryptoTestHelpers.h"
#include "VaultError.h"

using namespace drovane;
using drovane::test::errorKindOf;
using drovane::test::unhex;

namespace {

// Defaults to a key of the accepted length; tests pass other counts to get keys that seal and open
// must refuse.
SecureBytes randomKey(size_t count = AEAD::keyBytes) { return SecureBytes(Sodium::randomData(count)); }

}  // namespace

TEST(AEAD, RoundTripsWithNonceInFrontAndTagBehind) {
    SecureBytes key = randomKey();
    SecureBytes plaintext(toBytes("the details of an item"));
    Bytes aad = toBytes("header");
    Bytes box = AEAD::seal(plaintext, key, aad);
    // The ciphertext is as long as the plaintext, so the 22-byte text gives a 62-byte box: 24
    // nonce bytes, 22 ciphertext bytes and a 16-byte tag.
    ASSERT_EQ(box.size(), plaintext.count() + 40);
    EXPECT_TRUE(AEAD::open(box, key, aad) == plaintext);

    Bytes again = AEAD::seal(plaintext, key, aad);
    // Two seals of the same plaintext under the same key must start with different 24 bytes, so
    // each seal draws a new nonce.
    EXPECT_NE(Bytes(box.begin(), box.begin() + 24), Bytes(again.begin(), again.begin() + 24));
    EXPECT_TRUE(AEAD::open(again, key, aad) == plaintext);
}

TEST(AEAD, OpensIntoAScratchAndLeavesNothingThereOnFailure) {
    SecureBytes key = randomKey();
    Bytes aad = toBytes("header");
    SecureBytes longer(toBytes("an overview of some length")), shorter(toBytes("short one"));
    // One scratch serves every open below; the shorter plaintext lands in the same buffer the
    // longer one used.
    GuardedScratch scratch;
    ByteView opened = AEAD::open(AEAD::seal(longer, key, aad), key, aad, scratch);
    EXPECT_TRUE(SecureBytes(opened) == longer);
    opened = AEAD::open(AEAD::seal(shorter, key, aad), key, aad, scratch);
    EXPECT_TRUE(SecureBytes(opened) == shorter);

    Bytes changed = AEAD::seal(shorter, key, aad);
    changed.back() ^= 0x01;
    EXPECT_EQ(errorKindOf([&] { AEAD::open(changed, key, aad, scratch); }), VaultError::Kind::authenticationFailed);
    // This view spans the longer plaintext's full length from where the last open wrote. The
    // all-zero check therefore shows that the failed open cleared the bytes left by earlier opens,
    // not just the short span.
    ByteView where(opened.data(), longer.count());
    EXPECT_TRUE(std::all_of(where.begin(), where.end(), [](uint8_t b) { return b == 0; }));
    // Thirty-nine bytes is one short of the smallest box, 40 bytes for an empty plaintext.
    EXPECT_EQ(errorKindOf([&] { AEAD::open(Bytes(39), key, aad, scratch); }), VaultError::Kind::authenticationFailed);
    // The box is also altered, yet the error is cryptoFailure, so the 31-byte key is refused
    // before the tag is checked.
    EXPECT_EQ(errorKindOf([&] { AEAD::open(changed, randomKey(31), aad, scratch); }), VaultError::Kind::cryptoFailure);
}

TEST(AEAD, EmptyPlaintextGivesFortyByteBox) {
    SecureBytes key = randomKey();
    Bytes box = AEAD::seal(SecureBytes(), key, {});
    EXPECT_EQ(box.size(), 40u);
    SecureBytes opened = AEAD::open(box, key, {});
    EXPECT_EQ(opened.count(), 0u);
    // An empty result counts as all zero and equals a default SecureBytes.
    EXPECT_TRUE(opened.isAllZero());
    EXPECT_TRUE(opened == SecureBytes());
}

TEST(AEAD, RefusesBoxWithAnyChangedByte) {
    SecureBytes key = randomKey();
    Bytes aad = toBytes("aad");
    Bytes box = AEAD::seal(SecureBytes(toBytes("secret")), key, aad);
    for (size_t i = 0; i < box.size(); ++i) {  // nonce, ciphertext and tag alike
        Bytes changed = box;
        // Flipping the lowest bit of each position in turn must make open fail at every position.
        changed[i] ^= 0x01;
        EXPECT_EQ(errorKindOf([&] { AEAD::open(changed, key, aad); }), VaultError::Kind::authenticationFailed) << i;
    }
}

TEST(AEAD, RefusesWrongAssociatedDataOrKey) {
    SecureBytes key = randomKey();
    Bytes box = AEAD::seal(SecureBytes(toBytes("secret")), key, toBytes("aad1"));
    EXPECT_EQ(errorKindOf([&] { AEAD::open(box, key, toBytes("aad2")); }), VaultError::Kind::authenticationFailed);
    // Empty associated data differs from the "aad1" it was sealed with, so it fails like any other
    // mismatch.
    EXPECT_EQ(errorKindOf([&] { AEAD::open(box, key, {}); }), VaultError::Kind::authenticationFailed);
    EXPECT_EQ(errorKindOf([&] { AEAD::open(box, randomKey(), toBytes("aad1")); }),
              VaultError::Kind::authenticationFailed);
}

TEST(AEAD, RefusesShortBoxesAndTruncation) {
    SecureBytes key = randomKey();
    Bytes box = AEAD::seal(SecureBytes(toBytes("x")), key, {});
    // A box of 40 bytes passes the length check as if its plaintext were empty. Because this box
    // held one byte, the cut drops the tag's last byte, and it fails on authentication.
    for (size_t length : {size_t{0}, size_t{39}, size_t{40}}) {
        Bytes shortBox(box.begin(), box.begin() + length);
        EXPECT_EQ(errorKindOf([&] { AEAD::open(shortBox, key, {}); }), VaultError::Kind::authenticationFailed)
            << length;
    }
}

TEST(AEAD, KeyOfWrongLengthIsCryptoFailureBeforeAnyBoxCheck) {
    // Lengths on both sides of the accepted one, plus zero.
    for (size_t length : {size_t{0}, size_t{31}, size_t{33}}) {
        SecureBytes key = randomKey(length);
        EXPECT_EQ(errorKindOf([&] { AEAD::seal(SecureBytes(toBytes("x")), key, {}); }),
                  VaultError::Kind::cryptoFailure);
        // Ten bytes is too short for any box, but the error is still cryptoFailure because the key
        // is checked first.
        EXPECT_EQ(errorKindOf([&] { AEAD::open(Bytes(10), key, {}); }), VaultError::Kind::cryptoFailure);
    }
}

// The XChaCha20-Poly1305-IETF example of draft-irtf-cfrg-xchacha-03 (A.3.1), laid out as a box: nonce, ciphertext,
// tag. Pins the construction and the layout that every vault file depends on.
TEST(AEAD, OpensTheXChaChaReferenceExampleAsABox) {
    SecureBytes key(unhex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"));
    Bytes aad = unhex("50515253c0c1c2c3c4c5c6c7");
    Bytes box = unhex(
        "404142434445464748494a4b4c4d4e4f5051525354555657"
        "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54"
        "c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c97637da9768812f6"
        "15c68b13b52e"
        "c0875924c1c7987947deafd8780acf49");
    // open splits the joined hex at the 24-byte nonce and the trailing 16-byte tag.
    SecureBytes opened = AEAD::open(box, key, aad);
    EXPECT_EQ(toString(opened.view()),
              "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen "
              "would be it.");
}
