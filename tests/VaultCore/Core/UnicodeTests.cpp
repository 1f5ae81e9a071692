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
