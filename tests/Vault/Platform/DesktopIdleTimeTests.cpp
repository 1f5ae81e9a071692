#include <gtest/gtest.h>

#include "Platform/DesktopIdleTime.h"

using namespace drovane;

TEST(DesktopIdleTimeTest, TheXServerReportsTheIdleTimeOfItsSessionInSeconds) {
    DesktopIdleTime idle;
    EXPECT_TRUE(idle.unavailableReason().isEmpty()) << idle.unavailableReason().toStdString();
    std::optional<double> seconds = idle.idleSeconds();
    ASSERT_TRUE(seconds.has_value());
    // The X server of this test started moments ago and has seen no input since.
    EXPECT_GE(*seconds, 0);
    EXPECT_LT(*seconds, 600);
}
