#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Main/LayoutSpring.h"
#include "Main/Responsive.h"

using namespace drovane;

namespace {

TEST(Responsive, WidthsFollowTheWindowThePreferenceAndTheStoredListWidth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double width;
        bool preference;
        double stored;
        bool expanded;
        double menu;
        double largest;
        double list;
    } cases[] = {
        {1040, true, 330, true, 232, 376, 330},  // the default window
        {903, true, 330, false, 56, 415, 330},   // one point short of the full menu
        {904, true, 330, true, 232, 240, 240},   // the full menu leaves the list its least
        {720, true, 330, false, 56, 240, 240},   // the smallest window: the room is 232
        {1144, true, 330, true, 232, 480, 330},  // expanded, the largest list reaches 480 here
        {1143, true, 600, true, 232, 479, 479},
        {968, false, 600, false, 56, 480, 480},  // collapsed, from 968
        {967, false, 600, false, 56, 479, 479},
        {1040, true, 100, true, 232, 376, 240},   // a stored width below the least
        {1040, true, 600, true, 232, 376, 376},   // and above the largest
        {1040, false, 330, false, 56, 480, 330},  // the preference off frees 176 points for the list's bound
        {1040, false, 400, false, 56, 480, 400},  // which a wider stored width takes
        {2000, true, 330, true, 232, 480, 330},
        {300, true, 330, false, 56, 240, 240},  // narrower than any window: still 240
        {nan, true, 330, false, 56, 480, 330},  // not a number is ignored by the bounds
        {1040, true, nan, true, 232, 376, 240},
    };
    for (const Case& c : cases) {
        const Responsive rules{c.width, c.preference, c.stored};
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", preference " << c.preference << ", stored "
                                        << c.stored);
        EXPECT_EQ(rules.menuExpanded(), c.expanded);
        EXPECT_EQ(rules.menuWidth(), c.menu);
        EXPECT_EQ(rules.largestListWidth(), c.largest);
        EXPECT_EQ(rules.listWidth(), c.list);
        EXPECT_EQ(rules.canExpand(), c.width >= 904);
    }
}

TEST(Responsive, TheDetailPaneKeepsItsLeastWidthAtEveryWindowWidth) {
    // rail, menu, 8 between menu and list, the list, the 8-point gap, the detail pane, 8 at the right edge
    for (double width = 720; width <= 1600; width += 1) {
        for (bool preference : {true, false}) {
            const Responsive rules{width, preference, 600};
            const double detail = width - 60 - rules.menuWidth() - 8 - rules.listWidth() - 8 - 8;
            ASSERT_GE(detail, 340) << width;
        }
    }
}

TEST(LayoutSpring, StartsAtRestOvershootsALittleAndSettlesOnTheTarget) {
    EXPECT_EQ(LayoutSpring::progress(-1), 0);
    EXPECT_EQ(LayoutSpring::progress(0), 0);
    double highest = 0;
    for (double t = 0; t < LayoutSpring::settleSeconds; t += 0.001)
        highest = std::max(highest, LayoutSpring::progress(t));
    EXPECT_GT(highest, 1);
    EXPECT_LT(highest, 1.01);
    EXPECT_NEAR(LayoutSpring::progress(0.1), 0.79, 0.01);
    EXPECT_NEAR(LayoutSpring::progress(LayoutSpring::settleSeconds - 0.001), 1, 0.001);
    EXPECT_EQ(LayoutSpring::progress(LayoutSpring::settleSeconds), 1);
}

}  // namespace
