/*
 * Checks Hash::sha256 and Hash::hmacSHA256 against known digests, written as hex by hexEncode. It
 * also checks that Hash::verifyHMACSHA256 accepts the computed tag and refuses any change to the
 * tag, the data or the key.
 */
#include <gtest/gtest.h>

#include "Crypto/Hash.h"
#include "CryptoTestHelpers.h"

using namespace drovane;

using drovane::test::unhex;

TEST(Hash, Sha256MatchesKnownDigests) {
    // Empty input still has a fixed 32-byte digest; it must not be treated as a missing value.
    EXPECT_EQ(hexEncode(Hash::sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hexEncode(Hash::sha256(asBytes("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// RFC 4231 test cases 1, 2 and 6 (a key longer than the block size), and empty key and data.
TEST(Hash, HmacSha256MatchesRFC4231) {
    struct Case {
        Bytes key;
        Bytes data;
        const char* tag;
    };
    const Case cases[] = {
        {Bytes(20, 0x0b), toBytes("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {toBytes("Jefe"), toBytes("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {Bytes(131, 0xaa), toBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        // An empty key and empty data.
        {Bytes(), Bytes(), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (const auto& c : cases) {
        // The HMAC functions take the key as SecureBytes, so each raw case key is wrapped first.
        SecureBytes key(c.key);
        EXPECT_EQ(hexEncode(Hash::hmacSHA256(key, c.data)), c.tag);
        // The expected hex is turned back into bytes so verification is tested against the very
        // tag the case pins.
        EXPECT_TRUE(Hash::verifyHMACSHA256(key, c.data, unhex(c.tag)));
    }
}

TEST(Hash, VerifyRefusesChangedOrShortTags) {
    SecureBytes key(Bytes(32, 7));
    Bytes data = toBytes("manifest");
    Bytes tag = Hash::hmacSHA256(key, data);
    Bytes changed = tag;
    // Flips the lowest bit of the tag's last byte.
    changed[31] ^= 1;
    EXPECT_FALSE(Hash::verifyHMACSHA256(key, data, changed));
    // A 31-byte prefix of the right tag must fail, so verification checks the tag's length and not
    // only the bytes it is given.
    EXPECT_FALSE(Hash::verifyHMACSHA256(key, data, ByteView(tag).first(31)));
    // Data that differs only in the case of one letter.
    EXPECT_FALSE(Hash::verifyHMACSHA256(key, toBytes("manifesT"), tag));
    // A key of the same length with every byte changed.
    EXPECT_FALSE(Hash::verifyHMACSHA256(SecureBytes(Bytes(32, 8)), data, tag));
}
