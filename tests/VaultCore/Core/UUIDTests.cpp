#include <gtest/gtest.h>

#include <string>

#include "UUID.h"

using namespace drovane;

TEST(UUID, ParsesTheCanonicalTextInEitherCaseAndWritesItUpperCase) {
    for (std::string text : {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
                             "0f1E2d3C-4b5A-6978-8796-a5B4c3D2e1F0"}) {
        std::optional<UUID> id = UUID::parse(text);
        ASSERT_TRUE(id) << text;
        EXPECT_EQ(id->uuidString(), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0") << text;
        EXPECT_EQ(id->bytes[0], 0x0F);
        EXPECT_EQ(id->bytes[15], 0xF0);
    }
    EXPECT_EQ(UUID::parse("00000000-0000-0000-0000-000000000000")->bytes, UUID().bytes);
    EXPECT_EQ(UUID::parse("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF")->uuidString(),
              "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF");
}

TEST(UUID, RefusesEveryOtherText) {
    for (std::string text : {
             "",
             "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F",    // one digit short
             "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F00",  // one digit more
             "0F1E2D3C4B5A-6978-8796-A5B4C3D2E1F0F",   // a hyphen missing, a digit in its place
             "0F1E2D3-C4B5A-6978-8796-A5B4C3D2E1F0",   // a hyphen out of place
             "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1G0",   // not a hex digit
             "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1 0",
             "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1:0",  // beside the digits' ranges
             "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1/0", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1@0",
             "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1`0", "{F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}",
             "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1\xC3\xA4",  // two bytes of a letter with diaeresis
         })
        EXPECT_FALSE(UUID::parse(text)) << text;
    EXPECT_FALSE(UUID::parse(std::string("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F\0", 36)));
}
