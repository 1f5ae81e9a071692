/*
 * Checks AppVersion's parsing, ordering and printing with tables of cases. Each text is either
 * parsed and compared with its expected components, or required to fail. Pairs of parsed versions
 * are then compared in both directions, and description() is checked on prefixed and zero-padded
 * input. The cases fix the grammar: one optional v or V, surrounding spaces, tabs and no-break
 * spaces, and one to four dot-separated decimal numbers that each fit int64_t.
 */
#include <gtest/gtest.h>

#include "Update/AppVersion.h"

using namespace drovane;

TEST(AppVersion, ParsesOnlyDottedNonNegativeNumbers) {
    struct Case {
        std::string text;
        // nullopt means parse must fail; otherwise these are the exact components expected.
        std::optional<std::vector<int64_t>> parts;
    };
    // INT64_MAX parses, while one more overflows and fails. A fifth component, an empty component
    // or a sign inside the text fails. A trailing newline is not taken as surrounding space.
    const Case cases[] = {
        {" v1.2.3 ", std::vector<int64_t>{1, 2, 3}},
        {"V10", std::vector<int64_t>{10}},
        {"\t1.2\t", std::vector<int64_t>{1, 2}},
        {"\xC2\xA0"
         "1.2",
         std::vector<int64_t>{1, 2}},  // a no-break space is a space too
        {"1.2.3.4", std::vector<int64_t>{1, 2, 3, 4}},
        {"1.02.0", std::vector<int64_t>{1, 2, 0}},
        {"+1.0", std::vector<int64_t>{1, 0}},
        {"9223372036854775807", std::vector<int64_t>{INT64_MAX}},
        {"1.2.3.4.5", std::nullopt},
        {"1.-2", std::nullopt},
        {"1..2", std::nullopt},
        {"1.", std::nullopt},
        {".1", std::nullopt},
        {"", std::nullopt},
        {"v", std::nullopt},
        {"vv1", std::nullopt},
        {"1.2a", std::nullopt},
        {"1.2 \n", std::nullopt},
        {"1. 2", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"1.0x10", std::nullopt},
        {"1.2\xFF", std::nullopt},  // malformed UTF-8 is no number, at an end or not
        {"\xC2 1.2", std::nullopt},
    };
    for (const Case& c : cases) {
        auto version = AppVersion::parse(c.text);
        if (c.parts) {
            // ASSERT ends the test before the empty optional would be dereferenced below.
            ASSERT_TRUE(version) << c.text;
            EXPECT_EQ(version->parts, *c.parts) << c.text;
        } else {
            EXPECT_FALSE(version) << c.text;
        }
    }
}

TEST(AppVersion, OrdersComponentByComponentWithMissingOnesAsZero) {
    struct Case {
        const char* left;
        const char* right;
        std::weak_ordering expected;
    };
    const Case cases[] = {
        {"1.2", "1.10", std::weak_ordering::less},          {"1.2", "1.2.1", std::weak_ordering::less},
        {"1.2.0", "1.2", std::weak_ordering::equivalent},   {"1.0.0.0", "1", std::weak_ordering::equivalent},
        {"2", "1.99.99", std::weak_ordering::greater},      {"0.9", "0.10", std::weak_ordering::less},
        {"1.2.3", "1.2.3", std::weak_ordering::equivalent},
    };
    for (const Case& c : cases) {
        // Both texts are dereferenced unchecked, so every text in this table must parse.
        AppVersion left = *AppVersion::parse(c.left), right = *AppVersion::parse(c.right);
        EXPECT_EQ(left <=> right, c.expected) << c.left << " vs " << c.right;
        // 0 <=> x reverses an ordering, so swapping the operands must flip less and greater and
        // keep equivalent.
        EXPECT_EQ(right <=> left, 0 <=> (left <=> right)) << c.left << " vs " << c.right;
        EXPECT_EQ(left == right, c.expected == std::weak_ordering::equivalent) << c.left << " vs " << c.right;
    }
    // 1.2 and 1.2.0 are equivalent, so <= holds while < does not.
    EXPECT_TRUE(*AppVersion::parse("1.2") <= *AppVersion::parse("1.2.0"));
    EXPECT_FALSE(*AppVersion::parse("1.2") < *AppVersion::parse("1.2.0"));
}

TEST(AppVersion, DescriptionDropsTheLetterAndLeadingZeros) {
    // Leading zeros are dropped per component: 02 prints as 2 and 007 as 7.
    EXPECT_EQ(AppVersion::parse("v1.02.0")->description(), "1.2.0");
    EXPECT_EQ(AppVersion::parse(" V007 ")->description(), "7");
    EXPECT_EQ(AppVersion::parse("-0.1")->description(), "0.1");
}
