#include <gtest/gtest.h>

#include "Unicode.h"

using namespace drovane;

TEST(Unicode, AsciiLowercasingTouchesOnlyCapitalLatinLetters) {
    EXPECT_EQ(Unicode::asciiLowercased("Content-Type: X-AMZ-Date @[`{"), "content-type: x-amz-date @[`{");
    // Bytes of other letters, and of malformed text, are kept as they are.
    EXPECT_EQ(Unicode::asciiLowercased("\xC3\x89T\xC3\x89 \xC4\xB0 \xFF"), "\xC3\x89t\xC3\x89 \xC4\xB0 \xFF");
}
