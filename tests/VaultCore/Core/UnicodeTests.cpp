#include <gtest/gtest.h>

#include "Unicode.h"

using namespace drovane;

TEST(Unicode, AsciiLowercasingTouchesOnlyCapitalLatinLetters) {
    EXPECT_EQ(Unicode::asciiLowercased("Content-Type: X-AMZ-Date @[`{"), "content-type: x-amz-date @[`{");
    // Bytes of other letters, and of malformed text, are kept as they are.
    EXPECT_EQ(Unicode::asciiLowercased("\xC3\x89T\xC3\x89 \xC4\xB0 \xFF"), "\xC3\x89t\xC3\x89 \xC4\xB0 \xFF");
}

TEST(Unicode, AsciiTrimmingDropsOnlyTheGivenCharactersAtTheEnds) {
    EXPECT_EQ(Unicode::asciiTrimmed(" \t\r\n a b \r\n"), "a b");
    EXPECT_EQ(Unicode::asciiTrimmed(" \r\n\t "), "");
    EXPECT_EQ(Unicode::asciiTrimmed("\v x \v"), "\v x \v");
    EXPECT_EQ(Unicode::asciiTrimmed("\v x \f", " \v\f"), "x");
    EXPECT_EQ(Unicode::asciiTrimmed("\t x\r", " \t"), "x\r");
}

TEST(Unicode, GraphemePrefixIsTheFirstClustersOfGraphemes) {
    struct Case {
        std::string text;
        size_t clusters;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"e\xCC\x81"
         "e\xCC\x81x",
         3},                                                                      // e + combining acute, twice
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB!", 2},                     // a ZWJ sequence, then "!"
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2},  // two flags
        {"\r\nab", 3},
        {"a\xFF\xCC\x81z\xE2\x82", 5},  // each malformed byte reads as U+FFFD
    };
    for (const Case& c : cases) {
        std::vector<std::string> clusters = Unicode::graphemes(c.text);
        ASSERT_EQ(clusters.size(), c.clusters) << c.text;
        for (size_t limit = 0; limit <= clusters.size() + 1; ++limit) {
            std::string expected;
            for (size_t i = 0; i < std::min(limit, clusters.size()); ++i) expected += clusters[i];
            EXPECT_EQ(Unicode::graphemePrefix(c.text, limit), expected) << c.text << " limit " << limit;
        }
    }
}
