#include <gtest/gtest.h>

#include "Crypto/AEAD.h"
#include "Crypto/Sodium.h"
#include "CryptoTestHelpers.h"
#include "VaultError.h"

using namespace drovane;
using drovane::test::errorKindOf;

namespace {

SecureBytes randomKey(size_t count = AEAD::keyBytes) { return SecureBytes(Sodium::randomData(count)); }

}  // namespace

TEST(AEAD, RoundTripsWithNonceInFrontAndTagBehind) {
    SecureBytes key = randomKey();
    SecureBytes plaintext(toBytes("the details of an item"));
    Bytes aad = toBytes("header");
    Bytes box = AEAD::seal(plaintext, key, aad);
    ASSERT_EQ(box.size(), plaintext.count() + 40);
    EXPECT_TRUE(AEAD::open(box, key, aad) == plaintext);

    Bytes again = AEAD::seal(plaintext, key, aad);
    EXPECT_NE(Bytes(box.begin(), box.begin() + 24), Bytes(again.begin(), again.begin() + 24));
    EXPECT_TRUE(AEAD::open(again, key, aad) == plaintext);
}

TEST(AEAD, EmptyPlaintextGivesFortyByteBox) {
    SecureBytes key = randomKey();
    Bytes box = AEAD::seal(SecureBytes(), key, {});
    EXPECT_EQ(box.size(), 40u);
    SecureBytes opened = AEAD::open(box, key, {});
    EXPECT_EQ(opened.count(), 0u);
    EXPECT_TRUE(opened.isAllZero());
    EXPECT_TRUE(opened == SecureBytes());
}

TEST(AEAD, RefusesBoxWithAnyChangedByte) {
    SecureBytes key = randomKey();
    Bytes aad = toBytes("aad");
    Bytes box = AEAD::seal(SecureBytes(toBytes("secret")), key, aad);
    for (size_t i = 0; i < box.size(); ++i) {  // nonce, ciphertext and tag alike
        Bytes changed = box;
        changed[i] ^= 0x01;
        EXPECT_EQ(errorKindOf([&] { AEAD::open(changed, key, aad); }), VaultError::Kind::authenticationFailed) << i;
    }
}

TEST(AEAD, RefusesWrongAssociatedDataOrKey) {
    SecureBytes key = randomKey();
    Bytes box = AEAD::seal(SecureBytes(toBytes("secret")), key, toBytes("aad1"));
    EXPECT_EQ(errorKindOf([&] { AEAD::open(box, key, toBytes("aad2")); }), VaultError::Kind::authenticationFailed);
    EXPECT_EQ(errorKindOf([&] { AEAD::open(box, key, {}); }), VaultError::Kind::authenticationFailed);
    EXPECT_EQ(errorKindOf([&] { AEAD::open(box, randomKey(), toBytes("aad1")); }),
              VaultError::Kind::authenticationFailed);
}

TEST(AEAD, RefusesShortBoxesAndTruncation) {
    SecureBytes key = randomKey();
    Bytes box = AEAD::seal(SecureBytes(toBytes("x")), key, {});
    for (size_t length : {size_t{0}, size_t{39}, size_t{40}}) {
        Bytes shortBox(box.begin(), box.begin() + length);
        EXPECT_EQ(errorKindOf([&] { AEAD::open(shortBox, key, {}); }), VaultError::Kind::authenticationFailed)
            << length;
    }
}

TEST(AEAD, KeyOfWrongLengthIsCryptoFailureBeforeAnyBoxCheck) {
    for (size_t length : {size_t{0}, size_t{31}, size_t{33}}) {
        SecureBytes key = randomKey(length);
        EXPECT_EQ(errorKindOf([&] { AEAD::seal(SecureBytes(toBytes("x")), key, {}); }),
                  VaultError::Kind::cryptoFailure);
        EXPECT_EQ(errorKindOf([&] { AEAD::open(Bytes(10), key, {}); }), VaultError::Kind::cryptoFailure);
    }
}
