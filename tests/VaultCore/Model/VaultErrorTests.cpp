/*
 * Checks the user-facing text each VaultError case builds from its values, and that equality
 * compares both the case and its values. It also checks that UUID text parsing accepts either
 * letter case, always writes upper case, and rejects near-miss forms.
 */
#include <gtest/gtest.h>

#include "VaultError.h"

using namespace drovane;

TEST(VaultError, MessagesCarryTheirValues) {
    EXPECT_STREQ(VaultError::rollbackDetected(7, 5).what(),
                 "The remote vault is older (generation 5) than this device last saw (7).");
    // The UUID is given in lower case, but the message below shows it in upper case.
    auto id = *UUID::parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    EXPECT_STREQ(VaultError::corruptItem(id).what(), "Item 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0 is unreadable.");
    EXPECT_STREQ(VaultError::io("x").what(), "x");
    // An empty io message is passed through as it is, with no default text put in its place.
    EXPECT_STREQ(VaultError::io("").what(), "");
    EXPECT_STREQ(VaultError::locked().what(), "The vault is locked.");
    EXPECT_STREQ(VaultError::biometryChanged().what(),
                 "Touch ID enrollment changed. Unlock with your password and enable Touch ID again.");
}

TEST(VaultError, EqualityComparesCaseAndValues) {
    EXPECT_EQ(VaultError::rollbackDetected(1, 2), VaultError::rollbackDetected(1, 2));
    // The two generations are compared by position, so swapping them gives a different error.
    EXPECT_FALSE(VaultError::rollbackDetected(1, 2) == VaultError::rollbackDetected(2, 1));
    EXPECT_FALSE(VaultError::io("a") == VaultError::io("b"));
    EXPECT_FALSE(VaultError::locked() == VaultError::cancelled());
    auto a = UUID::random();
    // A random UUID turned into text and parsed back must give an equal error.
    EXPECT_EQ(VaultError::corruptItem(a), VaultError::corruptItem(*UUID::parse(a.uuidString())));
}

TEST(UUIDText, ParsesEitherCaseAndWritesUpperCase) {
    auto id = UUID::parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->uuidString(), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(UUID::parse(id->uuidString()), id);
    // These are, in order: empty, missing hyphens, a non-hex last digit, an underscore where a
    // hyphen belongs, and one digit too many.
    for (const char* bad : {"", "0f1e2d3c4b5a69788796a5b4c3d2e1f0", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fg",
                            "0f1e2d3c-4b5a-6978-8796_a5b4c3d2e1f0", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f00"})
        EXPECT_FALSE(UUID::parse(bad)) << bad;
}
