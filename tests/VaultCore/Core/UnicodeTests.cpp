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

// Trimming and upper-casing keep every other character as it was, write each as UTF-8 whatever its length (one that
// takes more bytes upper-cased, the noncharacters U+FFFE and U+FFFF), and read a byte that is not UTF-8 as U+FFFD; so
// do code points made into UTF-8 again.
TEST(Unicode, TrimmingAndUpperCasingKeepEveryOtherCharacter) {
    struct Case {
        const char* name;
        std::string text, trimmed, uppercased, wellFormed;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"blanks and breaks around", " \t key \r\n", "key", " \t KEY \r\n", " \t key \r\n"},
        {"Unicode white space around", "\u3000\u00a0k\u2028", "k", "\u3000\u00a0K\u2028", "\u3000\u00a0k\u2028"},
        {"nothing but white space", " \u2003 ", "", " \u2003 ", " \u2003 "},
        {"nothing", "", "", "", ""},
        {"letters that change length", "\u0131 \u017f \u0250", "\u0131 \u017f \u0250", "I S \u2c6f",
         "\u0131 \u017f \u0250"},
        {"noncharacters", "\uffff\ufffe", "\uffff\ufffe", "\uffff\ufffe", "\uffff\ufffe"},
        {"bytes that are not UTF-8", "\xFF a\xFF", replacement + " a" + replacement, replacement + " A" + replacement,
         replacement + " a" + replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unicode::trimmed(c.text), c.trimmed);
        EXPECT_EQ(Unicode::uppercased(c.text), c.uppercased);
        EXPECT_EQ(Unicode::utf8(Unicode::codePoints(c.text)), c.wellFormed);
    }
    EXPECT_EQ(Unicode::utf8(U"a\xD800z\x110000"), "a" + replacement + "z" + replacement) << "no such code points";
}
