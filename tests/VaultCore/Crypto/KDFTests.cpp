/*
 * Tests the key derivations. KDF::hkdfSHA256 is checked against RFC 5869 vectors and its output
 * limit. KDF::deriveKEK is compared with the output of an external argon2 command and checked on
 * each parameter bound. Also covered are the KDFParams defaults and JSON form, and the four
 * VaultKeys subkeys taken from one vault key. Misuse of HKDF is cryptoFailure. Argon2 parameters
 * out of range are corruptHeader. Malformed JSON throws JSONCoding::Error, and KDFParams::fromJSON
 * itself accepts values, such as a three-byte salt, that deriveKEK would refuse.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Crypto/KDF.h"
#include "Crypto/KDFParams.h"
#include "Crypto/VaultKey.h"
#include "Crypto/VaultKeys.h"
#include "CryptoTestHelpers.h"

using namespace drovane;
using drovane::test::errorKindOf;
using drovane::test::unhex;

namespace {

// Small costs so that tests stay fast; the checks of the ranges are the same.
KDFParams smallParams(uint32_t memoryKiB = 64, uint32_t iterations = 2) {
    // Fields in order are memory in KiB, iterations, parallelism and salt. The 16-character salt
    // is the one length deriveKEK accepts, since 15 and 17 are refused below.
    return KDFParams{memoryKiB, iterations, 1, toBytes("saltsaltsaltsalt")};
}

// The hex output of Debian's reference `argon2` tool for Argon2id v1.3, 32 bytes, one lane.
std::string argon2Reference(const std::string& password, const std::string& salt, uint32_t memoryKiB,
                            uint32_t iterations) {
    // printf %s passes the password without the trailing newline echo would add. The flags ask for
    // Argon2id version 13 with the given passes and memory, one lane and 32 bytes of output, with
    // -r so only the hash is printed as hex.
    std::string command = "printf %s '" + password + "' | argon2 '" + salt + "' -id -v 13 -t " +
                          std::to_string(iterations) + " -k " + std::to_string(memoryKiB) + " -p 1 -l 32 -r";
    FILE* pipe = popen(command.c_str(), "r");
    // An empty result makes the caller's 64-digit size check fail, so a missing tool stops that
    // case.
    if (pipe == nullptr) return "";
    std::string output;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // A nonzero exit status also yields the empty string.
    if (pclose(pipe) != 0) return "";
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

}  // namespace

// RFC 5869, Appendix A, test cases 1 to 3 (SHA-256).
TEST(KDF, HkdfMatchesRFC5869Vectors) {
    struct Case {
        const char* ikm;
        const char* salt;
        const char* info;
        size_t length;
        const char* okm;
    };
    const Case cases[] = {
        {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9", 42,
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435"
         "363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f",
         "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b8c8d8e8f909192939495"
         "969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
         "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4e5"
         "e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
         82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f0"
         "9"
         "b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "", 42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const auto& c : cases) {
        // unhex of an empty string gives empty bytes, so the third case runs with no salt and no
        // info.
        SecureBytes okm = KDF::hkdfSHA256(unhex(c.ikm), unhex(c.salt), unhex(c.info), c.length);
        EXPECT_EQ(hexEncode(okm.view()), c.okm);
    }
}

TEST(KDF, HkdfLimits) {
    Bytes ikm(32, 1);
    EXPECT_EQ(KDF::hkdfSHA256(ikm, {}, {}, 0).count(), 0u);
    // 8160 is 255 blocks of the 32-byte SHA-256 output, the most HKDF can produce; 8161 is one
    // byte past it.
    EXPECT_EQ(KDF::hkdfSHA256(ikm, {}, {}, 8160).count(), 8160u);
    EXPECT_EQ(errorKindOf([&] { KDF::hkdfSHA256(ikm, {}, {}, 8161); }), VaultError::Kind::cryptoFailure);
    // Empty input keying material is refused even though the length is in range.
    EXPECT_EQ(errorKindOf([&] { KDF::hkdfSHA256({}, {}, {}, 32); }), VaultError::Kind::cryptoFailure);
}

TEST(KDF, Argon2idEqualsReferenceTool) {
    const std::string password = "correct horse battery staple";
    const std::string salt = "saltsaltsaltsalt";
    for (auto [memoryKiB, iterations] : {std::pair{64u, 2u}, std::pair{256u, 3u}}) {
        std::string expected = argon2Reference(password, salt, memoryKiB, iterations);
        // Sixty-four hex digits are the 32 bytes asked for; anything else means the command did
        // not run or failed.
        ASSERT_EQ(expected.size(), 64u) << "the argon2 tool did not run";
        KDFParams params{memoryKiB, iterations, 1, toBytes(salt)};
        EXPECT_EQ(hexEncode(KDF::deriveKEK(SecureBytes::fromUTF8(password), params).view()), expected);
    }
}

TEST(KDF, DeriveKEKIsDeterministicAndAcceptsEmptyPassword) {
    SecureBytes password = SecureBytes::fromUTF8("pw");
    SecureBytes first = KDF::deriveKEK(password, smallParams());
    EXPECT_EQ(first.count(), 32u);
    // The same password and parameters must give the same key, while a change of case in one
    // letter must not.
    EXPECT_TRUE(first == KDF::deriveKEK(password, smallParams()));
    EXPECT_FALSE(first == KDF::deriveKEK(SecureBytes::fromUTF8("pW"), smallParams()));
    SecureBytes empty = KDF::deriveKEK(SecureBytes(), smallParams());
    EXPECT_EQ(empty.count(), 32u);
    // An empty password is accepted and still gives a key that is not all zero.
    EXPECT_FALSE(empty.isAllZero());
}

TEST(KDF, DeriveKEKChecksParameterRanges) {
    struct Case {
        const char* name;
        KDFParams params;
        bool accepted;
    };
    // Starts from the in-range small parameters and applies one change, so each case breaks a
    // single field.
    auto with = [](auto change) {
        KDFParams p = smallParams();
        change(p);
        return p;
    };
    // Cases sit on each bound. Memory must be 8 to 1048576 KiB, iterations 1 to 20, parallelism
    // exactly 1, and the salt exactly 16 bytes. The 20-pass case uses the smallest memory to keep
    // it cheap.
    const Case cases[] = {
        {"memory 8", smallParams(8), true},
        {"memory 7", smallParams(7), false},
        {"memory 1048577", smallParams(1048577), false},
        {"iterations 1", smallParams(64, 1), true},
        {"iterations 20", smallParams(8, 20), true},
        {"iterations 0", smallParams(64, 0), false},
        {"iterations 21", smallParams(64, 21), false},
        {"parallelism 0", with([](KDFParams& p) { p.parallelism = 0; }), false},
        {"parallelism 2", with([](KDFParams& p) { p.parallelism = 2; }), false},
        {"salt 15", with([](KDFParams& p) { p.salt.resize(15); }), false},
        {"salt 17", with([](KDFParams& p) { p.salt.resize(17); }), false},
    };
    SecureBytes password = SecureBytes::fromUTF8("pw");
    for (const auto& c : cases) {
        if (c.accepted) {
            EXPECT_EQ(KDF::deriveKEK(password, c.params).count(), 32u) << c.name;
        } else {
            // Out-of-range parameters are reported as corruptHeader, not cryptoFailure.
            EXPECT_EQ(errorKindOf([&] { KDF::deriveKEK(password, c.params); }), VaultError::Kind::corruptHeader)
                << c.name;
        }
    }
}

// 1 GiB, one pass: about a second.
TEST(KDF, DeriveKEKAcceptsTheLargestMemory) {
    // 1048576 KiB is 1 GiB, the upper memory bound, since 1048577 is refused above.
    SecureBytes key = KDF::deriveKEK(SecureBytes::fromUTF8("pw"), smallParams(1048576, 1));
    EXPECT_EQ(key.count(), 32u);
}

TEST(KDFParams, FreshHasDefaultCostsAndNewSalt) {
    // fresh gives 262144 KiB, 3 passes, one lane and a 16-byte salt that differs per call. The
    // inequality of a and b shows that equality compares the salt.
    KDFParams a = KDFParams::fresh(), b = KDFParams::fresh();
    EXPECT_EQ(a.memoryKiB, 262144u);
    EXPECT_EQ(a.iterations, 3u);
    EXPECT_EQ(a.parallelism, 1u);
    EXPECT_EQ(a.salt.size(), 16u);
    EXPECT_EQ(b.salt.size(), 16u);
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a, b);
}

TEST(KDFParams, JsonRoundTripsWithSortedMembers) {
    // The first two salt bytes make the base64 use '+' and '/', pinning the standard alphabet.
    KDFParams params{65536, 4, 1, Bytes{0xfb, 0xff, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
    // Members come out in sorted key order with no spaces.
    EXPECT_EQ(toString(JSONCoding::encode(params.toJSON())),
              R"({"iterations":4,"memoryKiB":65536,"parallelism":1,"salt":"+/8AAQIDBAUGBwgJCgsMDQ=="})");
    EXPECT_EQ(KDFParams::fromJSON(params.toJSON()), params);
}

TEST(KDFParams, JsonReadingNeedsAllFourMembersAndIgnoresOthers) {
    auto decode = [](const char* text) { return KDFParams::fromJSON(JSONCoding::decode(asBytes(text))); };
    // "AAAA" decodes to three zero bytes and the extra member is ignored, so reading does not
    // check the salt length.
    EXPECT_EQ(decode(R"({"iterations":1,"memoryKiB":8,"parallelism":1,"salt":"AAAA","extra":true})").salt,
              (Bytes{0, 0, 0}));
    // Each text lacks one member, has iterations outside an unsigned 32-bit integer or of the
    // wrong type, has a salt that is not base64, or is not an object.
    const char* invalid[] = {
        R"({"memoryKiB":8,"parallelism":1,"salt":"AAAA"})",
        R"({"iterations":1,"parallelism":1,"salt":"AAAA"})",
        R"({"iterations":1,"memoryKiB":8,"salt":"AAAA"})",
        R"({"iterations":1,"memoryKiB":8,"parallelism":1})",
        R"({"iterations":-1,"memoryKiB":8,"parallelism":1,"salt":"AAAA"})",
        R"({"iterations":4294967296,"memoryKiB":8,"parallelism":1,"salt":"AAAA"})",
        R"({"iterations":1.5,"memoryKiB":8,"parallelism":1,"salt":"AAAA"})",
        R"({"iterations":"1","memoryKiB":8,"parallelism":1,"salt":"AAAA"})",
        R"({"iterations":1,"memoryKiB":8,"parallelism":1,"salt":"not base64"})",
        R"([])",
    };
    for (const char* text : invalid) EXPECT_THROW(decode(text), JSONCoding::Error) << text;
    // 4294967295 is the largest unsigned 32-bit value and is accepted, as is an empty salt.
    EXPECT_EQ(decode(R"({"iterations":4294967295,"memoryKiB":8,"parallelism":1,"salt":""})").iterations, 4294967295u);
}

TEST(VaultKeys, SubkeysAreDeterministicDistinctAnd32Bytes) {
    // generate gives a key of VaultKey::byteCount bytes.
    SecureBytes vaultKey = VaultKey::generate();
    EXPECT_EQ(vaultKey.count(), VaultKey::byteCount);
    VaultKeys keys(vaultKey), again(vaultKey);
    // VaultKeys built twice from one vault key compare equal, so the derivation has no random
    // part.
    EXPECT_TRUE(keys == again);
    const SecureBytes* subkeys[] = {&keys.item(), &keys.overview(), &keys.manifest(), &keys.local()};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(subkeys[i]->count(), 32u);
        EXPECT_FALSE(*subkeys[i] == vaultKey);
        for (size_t j = i + 1; j < 4; ++j) EXPECT_FALSE(*subkeys[i] == *subkeys[j]) << i << " " << j;
    }
    // The item subkey equals VaultKey::subkey with the label "item" and 32 bytes, tying VaultKeys
    // to that call.
    EXPECT_TRUE(keys.item() == VaultKey::subkey(vaultKey, "item", 32));
    // A fresh vault key gives different subkeys.
    EXPECT_FALSE(VaultKeys(VaultKey::generate()) == keys);
}

// Pins the labels and the derivation: a change here would make every existing vault unreadable.
TEST(VaultKeys, DerivationIsPinned) {
    // A fixed vault key of 32 bytes makes the four outputs reproducible.
    SecureBytes vaultKey(Bytes(32, 0x42));
    VaultKeys keys(vaultKey);
    EXPECT_EQ(hexEncode(keys.item().view()), "3104cef37f96032d1a22004bde9393cddf47119c9beea68783ea0c560aa3dd66");
    EXPECT_EQ(hexEncode(keys.overview().view()), "94584cf09d987ae76f5a59d2a1d361d1a81033a30b58888bfeda9b401a789686");
    EXPECT_EQ(hexEncode(keys.manifest().view()), "bc276063da01926d4b015e84b747b3cd6adcee61c25b3bda9d02de65130c673b");
    EXPECT_EQ(hexEncode(keys.local().view()), "5a70180e9b68f7a2d203d8a611d7e77a65a5534e8b1a2ae9f1bf07325834fd19");
}

TEST(VaultKeys, WipeZeroesEverySubkeyAndKeepsLengths) {
    VaultKeys keys(VaultKey::generate());
    // wipe zeroes each subkey in place and keeps its length, as the loop checks.
    keys.wipe();
    for (const SecureBytes* key : {&keys.item(), &keys.overview(), &keys.manifest(), &keys.local()}) {
        EXPECT_TRUE(key->isAllZero());
        EXPECT_EQ(key->count(), 32u);
    }
}
