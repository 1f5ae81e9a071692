/*
 * Checks how VersionVector orders two vectors by comparing, writer by writer, what each has seen,
 * how join merges two vectors, and the exact binary form that encoded writes and decode accepts.
 * decode must reject any byte sequence that differs from that form.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "Model/VersionVector.h"

using namespace drovane;

namespace {

// Builds a vector straight from writer-count pairs; a later pair for the same writer overwrites an
// earlier one.
VersionVector vectorOf(std::initializer_list<std::pair<VersionVector::Writer, uint32_t>> counts) {
    VersionVector vector;
    for (auto [writer, count] : counts) vector.counts[writer] = count;
    return vector;
}

using Order = VersionVector::Order;

TEST(VersionVector, ComparesByWhatEachHasSeen) {
    struct Case {
        const char* name;
        VersionVector a, b;
        Order expected;
    };
    // A writer missing from one side counts as zero there. So {1:1, 9:1} against {1:2} is ahead on
    // 9 and behind on 1, which makes it concurrent.
    const Case cases[] = {
        {"nothing seen on either side", {}, {}, Order::same},
        {"equal counts", vectorOf({{1, 2}, {5, 1}}), vectorOf({{1, 2}, {5, 1}}), Order::same},
        {"a later copy of the same writer", vectorOf({{1, 3}}), vectorOf({{1, 2}}), Order::after},
        {"a copy of another writer made on it", vectorOf({{1, 2}, {5, 1}}), vectorOf({{1, 2}}), Order::after},
        {"the other way round", vectorOf({{1, 2}}), vectorOf({{1, 2}, {5, 1}}), Order::before},
        {"each ahead on one writer", vectorOf({{1, 3}, {5, 1}}), vectorOf({{1, 2}, {5, 2}}), Order::concurrent},
        {"writers of their own", vectorOf({{1, 1}}), vectorOf({{2, 1}}), Order::concurrent},
        {"a writer the other lacks, behind on another", vectorOf({{1, 1}, {9, 1}}), vectorOf({{1, 2}}),
         Order::concurrent},
        {"ahead on every writer the other has", vectorOf({{1, 9}, {2, 9}}), vectorOf({{2, 1}}), Order::after},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.compare(c.b), c.expected) << c.name;
        // covers must hold exactly when a has seen all that b has, that is, same or after, and
        // never for before or concurrent.
        EXPECT_EQ(c.a.covers(c.b), c.expected == Order::same || c.expected == Order::after) << c.name;
    }
}

TEST(VersionVector, JoinTakesTheLargerCountOfEveryWriter) {
    VersionVector joined = vectorOf({{1, 3}, {2, 1}});
    // Writer 1 keeps 3, writer 2 takes 4, and writer 3, which only the argument has, is added with
    // 1.
    joined.join(vectorOf({{1, 2}, {2, 4}, {3, 1}}));
    EXPECT_EQ(joined, vectorOf({{1, 3}, {2, 4}, {3, 1}}));
}

TEST(VersionVector, DecodesWhatItEncodesAndNothingElse) {
    // The writers sit at the lowest, a middle and the highest 64-bit value, and the middle count
    // fills all 32 bits.
    const VersionVector vector = vectorOf({{0, 1}, {0x0102030405060708ull, 0xA0B0C0D0u}, {~0ull, 7}});
    const Bytes bytes = vector.encoded();
    // One leading form byte, then 12 bytes per writer. The slice below shows each entry as an
    // 8-byte writer followed by a 4-byte count, both big-endian, with writers in ascending order
    // so that writer 0 comes first.
    EXPECT_EQ(bytes.size(), 1u + 3 * 12);
    EXPECT_EQ(Bytes(bytes.begin() + 13, bytes.begin() + 25), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0xA0, 0xB0, 0xC0, 0xD0}));
    EXPECT_EQ(VersionVector::decode(bytes), vector);
    // An empty vector encodes to the form byte alone and decodes back to empty.
    EXPECT_EQ(VersionVector::decode(VersionVector().encoded()), VersionVector());

    auto changed = [&](size_t at, uint8_t value) {
        Bytes altered = bytes;
        altered[at] = value;
        return altered;
    };
    // Swapping the two 12-byte entries leaves every byte valid but puts writer 2 before writer 1.
    Bytes swapped = vectorOf({{1, 1}, {2, 1}}).encoded();
    std::swap_ranges(swapped.begin() + 1, swapped.begin() + 13, swapped.begin() + 13);
    EXPECT_FALSE(VersionVector::decode({})) << "empty";
    // Byte 0 is the form, and a value of 2 is refused.
    EXPECT_FALSE(VersionVector::decode(changed(0, 2))) << "another form";
    EXPECT_FALSE(VersionVector::decode(Bytes(bytes.begin(), bytes.end() - 1))) << "cut";
    // Byte 12 is the last byte of writer 0's count, so setting it to 0 turns that count of 1 into
    // 0.
    EXPECT_FALSE(VersionVector::decode(changed(12, 0))) << "a count of zero";
    EXPECT_FALSE(VersionVector::decode(swapped)) << "writers out of order";
    // The form byte is 1 and there is one entry more than maxWriters allows, and decode must
    // refuse it.
    Bytes tooMany(1 + (VersionVector::maxWriters + 1) * 12, 0);
    tooMany[0] = 1;
    EXPECT_FALSE(VersionVector::decode(tooMany)) << "more writers than a file may name";
}

}  // namespace
