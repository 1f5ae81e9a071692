/*
 * Checks SplitDrag's list-width drag: each move takes the total travel since the drag began, the
 * width shown and the allowed range, and gives the width to write or nothing. The start width is
 * read once at the first step, clamped sums follow, and end() clears it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Main/SplitDrag.h"

using namespace drovane;

namespace {

TEST(SplitDrag, EveryStepIsTheStartWidthPlusTheTravelWithinTheRange) {
    struct Step {
        double dx;
        double dy;
        double shown;  // what the binding reads at this step
        // Empty while travel stays under a point in both directions.
        std::optional<double> written;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"less than a point of travel is no drag", {{0.5, 0.5, 330, std::nullopt}, {0, -0.9, 330, std::nullopt}}},
        {"a vertical point starts it without widening", {{0, 1, 330, 330}, {20, 1, 330, 350}}},
        {"right widens, left narrows", {{10, 0, 330, 340}, {-30, 0, 340, 300}}},
        {"held at the bounds, moving again once back",
         {{200, 0, 330, 376},
          {300, 0, 376, 376},
          {40, 0, 376, 370},
          {-200, 0, 370, 240},
          {-95, 0, 240, 240},
          {-80, 0, 240, 250}}},
        {"the start is the width shown at the first step, not the stored one", {{5, 0, 240, 245}, {10, 0, 999, 250}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh drag per case, so no start width carries over.
        SplitDrag drag;
        for (const Step& step : c.steps) EXPECT_EQ(drag.move(step.dx, step.dy, step.shown, {240, 376}), step.written);
    }
}

TEST(SplitDrag, TheEndForgetsTheStartSoTheNextDragReadsTheWidthAgain) {
    SplitDrag drag;
    EXPECT_EQ(drag.move(10, 0, 300, {240, 480}), 310);
    EXPECT_EQ(drag.startWidth(), 300);
    drag.end();
    EXPECT_FALSE(drag.dragging());
    // After end() the start is read again from the shown 310, giving 320.
    EXPECT_EQ(drag.move(10, 0, 310, {240, 480}), 320);
}

}  // namespace
