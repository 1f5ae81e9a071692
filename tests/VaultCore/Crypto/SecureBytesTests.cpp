/*
 * Checks the SecureBytes buffer's contract. Construction either zero-fills or copies, and equality
 * compares both count and content. wipe zeroes the bytes in place without shrinking the buffer, a
 * move empties its source while clone makes a separate copy, and scoped access exposes exactly
 * count bytes and lets exceptions through. UTF-8 decoding refuses malformed sequences. A last test
 * checks that the Sodium wrapper reports itself ready and returns random data of the requested
 * length.
 */
#include <gtest/gtest.h>

#include "Crypto/SecureBytes.h"
#include "Crypto/Sodium.h"

using namespace drovane;

TEST(SecureBytes, StartsZeroFilledAndHoldsWhatIsCopiedIn) {
    SecureBytes zeros(5);
    EXPECT_EQ(zeros.count(), 5u);
    EXPECT_TRUE(zeros.isAllZero());

    Bytes data{1, 2, 3};
    SecureBytes copy(data);
    EXPECT_EQ(copy.toData(), data);
    EXPECT_FALSE(copy.isAllZero());
    EXPECT_EQ(SecureBytes::fromUTF8("pässword").toData(), toBytes("pässword"));
    EXPECT_EQ(SecureBytes::fromUTF8("").count(), 0u);
}

TEST(SecureBytes, EqualityNeedsEqualCountAndBytes) {
    SecureBytes a(toBytes("abc")), b(toBytes("abc")), c(toBytes("abd")), longer(toBytes("abcd"));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == longer);
    // Equality cannot rest on content alone: two all-zero buffers of 3 and 4 bytes must still
    // compare unequal.
    EXPECT_FALSE(SecureBytes(3) == SecureBytes(4));  // both all zero, different counts
    EXPECT_TRUE(SecureBytes() == SecureBytes::fromUTF8(""));
}

TEST(SecureBytes, WipeZeroesAndKeepsCount) {
    SecureBytes secret(toBytes("secret"));
    secret.wipe();
    EXPECT_TRUE(secret.isAllZero());
    EXPECT_EQ(secret.count(), 6u);
    SecureBytes empty;
    empty.wipe();  // one-byte allocation behind an empty buffer
    EXPECT_TRUE(empty.isAllZero());
}

TEST(SecureBytes, MoveLeavesAnEmptyBufferAndCloneIsIndependent) {
    SecureBytes original(toBytes("key"));
    SecureBytes copy = original.clone();
    SecureBytes moved = std::move(original);
    EXPECT_EQ(original.count(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is part of the contract
    EXPECT_TRUE(original.isAllZero());
    // Wiping both the moved-from and the moved-to buffer must leave the clone untouched, which
    // shows the clone owns separate storage.
    original.wipe();
    moved.wipe();
    EXPECT_EQ(copy.toData(), toBytes("key"));
}

TEST(SecureBytes, WithUnsafeBytesSeesExactlyCountBytes) {
    SecureBytes buffer(4);
    // Writes through the mutable view; the read-back below shows that only index 3 changed and the
    // other three bytes stayed zero.
    buffer.withUnsafeMutableBytes([](std::span<uint8_t> bytes) { bytes[3] = 7; });
    size_t seen = buffer.withUnsafeBytes([](ByteView bytes) { return bytes.size(); });
    EXPECT_EQ(seen, 4u);
    EXPECT_EQ(buffer.toData(), (Bytes{0, 0, 0, 7}));
    // Whatever the callback throws reaches the caller unchanged, rather than being swallowed or
    // turned into another error.
    EXPECT_THROW(buffer.withUnsafeBytes([](ByteView) -> int { throw std::runtime_error("passes through"); }),
                 std::runtime_error);
}

TEST(SecureBytes, Utf8StringRefusesInvalidUTF8) {
    EXPECT_EQ(SecureBytes::fromUTF8("grüße €𝄞").utf8String(), "grüße €𝄞");
    EXPECT_EQ(SecureBytes().utf8String(), "");
    const std::vector<Bytes> invalid = {
        {0xFF},                    // never valid
        {0xC3},                    // truncated sequence
        {0xC0, 0xAF},              // overlong "/"
        {0xE0, 0x80, 0xAF},        // overlong
        {0xED, 0xA0, 0x80},        // surrogate U+D800
        {0xF4, 0x90, 0x80, 0x80},  // above U+10FFFF
        {0x41, 0x80},              // stray continuation byte
    };
    // Each malformed sequence must give nullopt; the hex dump in the failure message identifies
    // the case that slipped through.
    for (const auto& bytes : invalid) EXPECT_EQ(SecureBytes(bytes).utf8String(), std::nullopt) << hexEncode(bytes);
}

TEST(Sodium, RandomDataHasTheRequestedLength) {
    EXPECT_TRUE(Sodium::ready());
    EXPECT_TRUE(Sodium::randomData(0).empty());
    Bytes a = Sodium::randomData(16), b = Sodium::randomData(16);
    EXPECT_EQ(a.size(), 16u);
    // Two 16-byte draws matching by chance is a 1 in 2^128 event, so inequality is a usable check
    // that each call draws fresh bytes.
    EXPECT_NE(a, b);
}
