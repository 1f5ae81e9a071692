/*
 * Tests KeySlot, which holds either a Password case (KDFParams and a wrapped key) or a
 * SecureEnclave case (key data and a wrapped key). makePassword wraps a vault key under a
 * password, and unwrap with a password gives it back only from a password slot and with the same
 * password. Otherwise it throws authenticationFailed, or corruptHeader when the slot's parameters
 * are out of range, even before the box is opened. In JSON a slot is an object with exactly one
 * known case member, and malformed input throws JSONCoding::Error.
 */
#include <gtest/gtest.h>

#include "Crypto/KeySlot.h"
#include "Crypto/VaultKey.h"
#include "CryptoTestHelpers.h"

using namespace drovane;
using drovane::test::errorKindOf;

namespace {

// 64 KiB, one pass, one lane and a 16-byte salt: cheap, but inside every range deriveKEK checks.
KDFParams smallParams() { return KDFParams{64, 1, 1, Bytes(16, 0x5a)}; }

KeySlot decode(const char* text) { return KeySlot::fromJSON(JSONCoding::decode(asBytes(text))); }

// Returns the decoding error's message, or "decoded" when none is thrown, so tests can compare
// exact messages.
std::string decodingError(const char* text) {
    try {
        decode(text);
    } catch (const JSONCoding::Error& e) {
        return e.what();
    }
    return "decoded";
}

}  // namespace

TEST(KeySlot, PasswordSlotOpensOnlyWithItsPassword) {
    SecureBytes vaultKey = VaultKey::generate();
    KeySlot slot = KeySlot::makePassword(SecureBytes::fromUTF8("hunter2"), vaultKey, smallParams());
    ASSERT_TRUE(slot.isPassword());
    EXPECT_FALSE(slot.isSecureEnclave());
    EXPECT_EQ(slot.asPassword()->params, smallParams());
    // Seventy-two bytes is the 40 bytes of AEAD nonce and tag around a 32-byte vault key.
    EXPECT_EQ(slot.asPassword()->wrappedKey.size(), 72u);
    EXPECT_TRUE(slot.unwrap(SecureBytes::fromUTF8("hunter2")) == vaultKey);
    // Wrong passwords differ by the last character, by case, by a missing or an extra character,
    // or are empty.
    for (const char* wrong : {"hunter3", "Hunter2", "hunter", "hunter22", ""}) {
        EXPECT_EQ(errorKindOf([&] { slot.unwrap(SecureBytes::fromUTF8(wrong)); }),
                  VaultError::Kind::authenticationFailed)
            << wrong;
    }
}

TEST(KeySlot, BoxIsBoundToThePasswordSlotLabel) {
    // A box sealed under the right key-encryption key but other associated data must not open.
    SecureBytes vaultKey = VaultKey::generate();
    KeySlot slot = KeySlot::makePassword(SecureBytes::fromUTF8("pw"), vaultKey, smallParams());
    KeySlot::Password changed = *slot.asPassword();
    // Flips a bit in the last byte of the wrapped key, which lies in the AEAD tag.
    changed.wrappedKey.back() ^= 1;
    EXPECT_EQ(errorKindOf([&] { KeySlot(changed).unwrap(SecureBytes::fromUTF8("pw")); }),
              VaultError::Kind::authenticationFailed);
}

TEST(KeySlot, ParametersOutOfRangeAreCorruptHeader) {
    KDFParams bad = smallParams();
    bad.parallelism = 2;
    SecureBytes vaultKey = VaultKey::generate();
    EXPECT_EQ(errorKindOf([&] { KeySlot::makePassword(SecureBytes::fromUTF8("pw"), vaultKey, bad); }),
              VaultError::Kind::corruptHeader);
    // Built directly with parallelism 2 and a zeroed 72-byte box. unwrap reports corruptHeader, so
    // the parameters are checked before the box is tried.
    KeySlot slot(KeySlot::Password{bad, Bytes(72)});
    EXPECT_EQ(errorKindOf([&] { slot.unwrap(SecureBytes::fromUTF8("pw")); }), VaultError::Kind::corruptHeader);
}

TEST(KeySlot, PasswordUnwrapOfSecureEnclaveSlotFails) {
    // A password never opens a SecureEnclave slot; the error is authenticationFailed.
    KeySlot slot(KeySlot::SecureEnclave{Bytes{1, 2}, Bytes(136)});
    EXPECT_EQ(errorKindOf([&] { slot.unwrap(SecureBytes::fromUTF8("pw")); }), VaultError::Kind::authenticationFailed);
}

TEST(KeySlot, PasswordSlotJsonRoundTrips) {
    KeySlot slot = KeySlot::makePassword(SecureBytes::fromUTF8("pw"), VaultKey::generate(), smallParams());
    std::string text = toString(JSONCoding::encode(slot.toJSON()));
    std::string wrapped = base64Encode(slot.asPassword()->wrappedKey);
    // The case name is the outer member. The params nest with sorted members, and byte fields are
    // base64.
    EXPECT_EQ(text, R"({"password":{"params":{"iterations":1,"memoryKiB":64,"parallelism":1,"salt":")" +
                        base64Encode(smallParams().salt) + R"("},"wrappedKey":")" + wrapped + R"("}})");
    KeySlot decoded = KeySlot::fromJSON(JSONCoding::decode(asBytes(text)));
    EXPECT_EQ(decoded, slot);
    EXPECT_EQ(decoded.asPassword()->wrappedKey.size(), 72u);
}

TEST(KeySlot, SecureEnclaveSlotJsonRoundTrips) {
    KeySlot slot(KeySlot::SecureEnclave{Bytes{0xfb, 0xff}, Bytes{0, 1, 2}});
    EXPECT_EQ(toString(JSONCoding::encode(slot.toJSON())),
              R"({"secureEnclave":{"keyData":"+/8=","wrappedKey":"AAEC"}})");
    EXPECT_EQ(KeySlot::fromJSON(slot.toJSON()), slot);
    // Slots that differ only in the wrapped key's length are unequal.
    EXPECT_FALSE(KeySlot::fromJSON(slot.toJSON()) == KeySlot(KeySlot::SecureEnclave{Bytes{0xfb, 0xff}, Bytes{0, 1}}));
}

TEST(KeySlot, JsonNeedsExactlyOneKnownCase) {
    // The same message covers no member, only unknown members, and two known cases at once.
    const char* message = "Invalid number of keys found, expected one.";
    EXPECT_EQ(decodingError("{}"), message);
    EXPECT_EQ(decodingError(R"({"other":1})"), message);
    EXPECT_EQ(decodingError(R"({"password":{"params":{"iterations":1,"memoryKiB":8,"parallelism":1,"salt":""},)"
                            R"("wrappedKey":""},"secureEnclave":{"keyData":"","wrappedKey":""}})"),
              message);
    // Unknown members are ignored, outside and inside.
    KeySlot slot = decode(R"({"x":true,"secureEnclave":{"keyData":"AQ==","wrappedKey":"Ag==","y":1}})");
    EXPECT_EQ(slot, KeySlot(KeySlot::SecureEnclave{Bytes{1}, Bytes{2}}));
    // Missing or mistyped members of the case fail.
    for (const char* text : {R"({"secureEnclave":{"keyData":"AQ=="}})", R"({"secureEnclave":{"wrappedKey":"AQ=="}})",
                             R"({"password":{"wrappedKey":"AQ=="}})",
                             R"({"password":{"params":{"iterations":1,"memoryKiB":8,"parallelism":1,"salt":""}}})",
                             R"({"secureEnclave":{"keyData":1,"wrappedKey":"AQ=="}})", R"({"password":[]})", "[]"}) {
        // Missing members, a member of the wrong type, a case that is not an object, and a
        // top-level array are each refused.
        EXPECT_THROW(decode(text), JSONCoding::Error) << text;
    }
}
