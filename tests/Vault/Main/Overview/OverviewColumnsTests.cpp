// The column counts of the Overview page's grids at and around each threshold.

#include <gtest/gtest.h>

#include "Main/OverviewColumns.h"

namespace drovane {
namespace {

TEST(OverviewColumns, ThresholdsAreAtLeastOnTheWidthInsideThePadding) {
    // width is the measured page width; c = min(width, 1180) - 48.
    struct Case {
        double width;
        int summary, type;
    } cases[] = {
        {200, 1, 2},    {347.9, 1, 2}, {348, 2, 2},  // c = 300
        {547.5, 2, 2},  {548, 2, 3},                 // c = 500
        {867, 2, 3},    {868, 4, 3},                 // c = 820
        {900, 4, 3},                                 // the width before the first measurement
        {1067.9, 4, 3}, {1068, 4, 6},                // c = 1020
        {1180, 4, 6},   {2400, 4, 6},                // wider than the content never adds columns
        {0, 1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OverviewColumns::summaryColumns(c.width), c.summary) << c.width;
        EXPECT_EQ(OverviewColumns::typeColumns(c.width), c.type) << c.width;
    }
    EXPECT_EQ(OverviewColumns::usableWidth(2400), 1132);
    EXPECT_EQ(OverviewColumns::summaryColumns(OverviewColumns::initialWidth), 4);
    EXPECT_EQ(OverviewColumns::typeColumns(OverviewColumns::initialWidth), 3);
}

}  // namespace
}  // namespace drovane
