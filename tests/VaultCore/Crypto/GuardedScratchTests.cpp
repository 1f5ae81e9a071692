/*
 * Checks that GuardedScratch::lend hands out a zeroed span of the asked size from one buffer it
 * keeps. It clears that whole buffer before each loan, reuses it for smaller spans and grows it
 * for larger ones. wipe() zeroes what was lent.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Crypto/GuardedScratch.h"

using namespace drovane;

namespace {

// True for an empty span too.
bool allZero(std::span<const uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

TEST(GuardedScratch, LendsZeroBytesAndWipesWhatWasLentBefore) {
    GuardedScratch scratch;
    std::span<uint8_t> first = scratch.lend(64);
    ASSERT_EQ(first.size(), 64u);
    EXPECT_TRUE(allZero(first));
    std::fill(first.begin(), first.end(), 0xAB);

    std::span<uint8_t> smaller = scratch.lend(16);
    EXPECT_EQ(smaller.data(), first.data());  // the same guarded buffer, not a new mapping
    // The zero check runs over the first span's 64 bytes after a 16-byte loan, so lend clears the
    // whole buffer.
    EXPECT_TRUE(allZero(first));              // all 64 bytes, not only the 16 lent now
    std::fill(smaller.begin(), smaller.end(), 0xCD);
    scratch.wipe();
    EXPECT_TRUE(allZero(smaller));
}

TEST(GuardedScratch, GrowsForALargerSpan) {
    GuardedScratch scratch;
    EXPECT_EQ(scratch.capacity(), 0u);  // nothing is mapped before the first use
    std::span<uint8_t> small = scratch.lend(10);
    std::fill(small.begin(), small.end(), 0xEF);
    std::span<uint8_t> large = scratch.lend(1000);
    EXPECT_EQ(large.size(), 1000u);
    EXPECT_GE(scratch.capacity(), 1000u);
    EXPECT_TRUE(allZero(large));
    // A zero-byte loan is allowed and gives an empty span.
    EXPECT_EQ(scratch.lend(0).size(), 0u);
}
