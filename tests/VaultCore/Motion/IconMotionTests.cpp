/*
 * Checks the icon animation curves: the list of motions, how an icon name picks one, the rest pose
 * at both ends, how progress is clamped, and pose values worked out by hand at set points. pose
 * takes progress from 0 to 1 and returns scale, rotation, offset and opacity. Each check compares
 * within a fixed tolerance and labels a failure with the motion's index and the progress.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "Motion/IconMotion.h"

using namespace drovane;

namespace {

// An absolute margin that allows for floating-point rounding in the sine-based curves while still
// catching a wrong coefficient.
constexpr double tolerance = 1e-9;

// Compares all six fields of the pose, each within the tolerance, and tags any failure with the
// context text.
void expectNear(const IconPose& actual, const IconPose& expected, const std::string& context) {
    EXPECT_NEAR(actual.sx, expected.sx, tolerance) << context;
    EXPECT_NEAR(actual.sy, expected.sy, tolerance) << context;
    EXPECT_NEAR(actual.rotation, expected.rotation, tolerance) << context;
    EXPECT_NEAR(actual.dx, expected.dx, tolerance) << context;
    EXPECT_NEAR(actual.dy, expected.dy, tolerance) << context;
    EXPECT_NEAR(actual.opacity, expected.opacity, tolerance) << context;
}

// Motions are named by their index in allCases, which the list test shows equals Value.
std::string label(IconMotion motion, double t) {
    return "motion " + std::to_string(static_cast<int>(IconMotion::Value(motion))) + " at " + std::to_string(t);
}

}  // namespace

TEST(IconPose, RestIsTheIdentityTransform) {
    // Field order is sx, sy, rotation, dx, dy, opacity, so rest means unit scale, no turn, no
    // offset and full opacity, which is also what a default-built pose holds.
    EXPECT_EQ(IconPose::rest, (IconPose{1, 1, 0, 0, 0, 1}));
    EXPECT_EQ(IconPose{}, IconPose::rest);
}

TEST(IconMotion, ListsTwentyDistinctMotionsFromPopToNod) {
    ASSERT_EQ(IconMotion::allCases.size(), 20u);
    EXPECT_EQ(IconMotion::allCases.front(), IconMotion::pop);
    EXPECT_EQ(IconMotion::allCases.back(), IconMotion::nod);
    std::unordered_set<IconMotion> distinct(IconMotion::allCases.begin(), IconMotion::allCases.end());
    EXPECT_EQ(distinct.size(), 20u);
    // Each motion's Value must equal its place in allCases, from pop at 0 to nod at 19.
    for (size_t i = 0; i < IconMotion::allCases.size(); ++i)
        EXPECT_EQ(static_cast<size_t>(IconMotion::Value(IconMotion::allCases[i])), i);
    EXPECT_EQ(IconMotion::duration, 0.7);
}

// Matching is exact and case-sensitive. "Star", "stars" and "key " with its trailing space fall
// back to pop, as do an empty name and an unlisted one.
TEST(IconMotion, PicksTheMotionByExactIconName) {
    const std::pair<const char*, IconMotion> cases[] = {
        {"dashboard", IconMotion::sweep}, {"inbox", IconMotion::drop},
        {"bookmark", IconMotion::drop},   {"starFull", IconMotion::spinStar},
        {"star", IconMotion::spinStar},   {"history", IconMotion::rewind},
        {"account", IconMotion::nod},     {"key", IconMotion::turnKey},
        {"database", IconMotion::stack},  {"server", IconMotion::stack},
        {"layers", IconMotion::stack},    {"link", IconMotion::stretch},
        {"note", IconMotion::fold},       {"terminal", IconMotion::blink},
        {"folder", IconMotion::openLid},  {"heart", IconMotion::heartbeat},
        {"rocket", IconMotion::launch},   {"flame", IconMotion::flicker},
        {"lightbulb", IconMotion::flash}, {"cloud", IconMotion::float_},
        {"globe", IconMotion::spinGlobe}, {"coffee", IconMotion::tilt},
        {"mail", IconMotion::tilt},       {"home", IconMotion::hop},
        {"briefcase", IconMotion::hop},   {"gift", IconMotion::hop},
        {"Star", IconMotion::pop},        {"", IconMotion::pop},
        {"stars", IconMotion::pop},       {"key ", IconMotion::pop},
        {"trash", IconMotion::pop},
    };
    for (const auto& [name, motion] : cases) EXPECT_EQ(IconMotion::forIcon(name), motion) << name;
}

TEST(IconMotion, EveryMotionStartsAtRestAndEndsThere) {
    // Three motions end a full turn away from rest: spinStar and spinGlobe at +360 and rewind at
    // -360. They look the same at rest on screen but differ in rotation.
    for (IconMotion motion : IconMotion::allCases) {
        EXPECT_EQ(motion.pose(0), IconPose::rest) << label(motion, 0);
        IconPose end = IconPose::rest;
        // The rest of the motions end exactly where they started.
        if (motion == IconMotion::spinStar || motion == IconMotion::spinGlobe) end.rotation = 360;
        if (motion == IconMotion::rewind) end.rotation = -360;
        expectNear(motion.pose(1), end, label(motion, 1));
    }
}

TEST(IconMotion, ProgressOutsideThePlayIsClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (IconMotion motion : IconMotion::allCases) {
        // Progress below 0, including -infinity and NaN, gives the pose at 0, and progress above
        // 1, including +infinity, gives the pose at 1. All of these comparisons are exact.
        EXPECT_EQ(motion.pose(-0.5), motion.pose(0)) << label(motion, -0.5);
        EXPECT_EQ(motion.pose(-infinity), motion.pose(0)) << label(motion, -infinity);
        EXPECT_EQ(motion.pose(nan), motion.pose(0)) << label(motion, nan);
        EXPECT_EQ(motion.pose(1.5), motion.pose(1)) << label(motion, 1.5);
        EXPECT_EQ(motion.pose(infinity), motion.pose(1)) << label(motion, infinity);
    }
}

TEST(IconMotion, NamedPointsOfThePlay) {
    // At the midpoint pop reaches its largest scale of 1.3 on both axes, from 1 + 0.3·sin(π·0.5).
    EXPECT_NEAR(IconMotion(IconMotion::pop).pose(0.5).sx, 1.3, tolerance);
    EXPECT_NEAR(IconMotion(IconMotion::pop).pose(0.5).sy, 1.3, tolerance);
    EXPECT_NEAR(IconMotion(IconMotion::turnKey).pose(0.5).rotation, 55, tolerance);
    EXPECT_NEAR(IconMotion(IconMotion::hop).pose(0.5).dy, -5, tolerance);
    IconMotion blink = IconMotion::blink;
    // Blink's opacity drops to 0.25 at 1/6, 1/2 and 5/6, the middles of three equal thirds.
    for (double t : {1.0 / 6, 0.5, 5.0 / 6}) EXPECT_NEAR(blink.pose(t).opacity, 0.25, tolerance) << t;
    // At each boundary between thirds, and at both ends, opacity is back to 1.
    for (double t : {0.0, 1.0 / 3, 2.0 / 3, 1.0}) EXPECT_NEAR(blink.pose(t).opacity, 1.0, tolerance) << t;
}

// Every motion a quarter of the way through, worked by hand: sin(pi/4) = r, the easing is 0.15625, the decay 0.75.
TEST(IconMotion, CurvesFollowTheirFormulasAtAQuarter) {
    // At t = 0.25, sin(π·t) equals r. So pop, a bump of 0.3, gives 1 + 0.3r, and spinStar turns
    // 360 × 0.15625 = 56.25 degrees.
    const double r = std::sqrt(0.5);
    // Fold's rotation uses the sine of a phase that is not a multiple of π/4, so that value is
    // written out here.
    const double sin5PiOver8 = 0.9238795325112867;
    struct Case {
        IconMotion motion;
        IconPose pose;
    };
    const Case cases[] = {
        {IconMotion::pop, {1 + 0.3 * r, 1 + 0.3 * r, 0, 0, 0, 1}},
        {IconMotion::spinStar, {1 + 0.3 * r, 1 + 0.3 * r, 56.25, 0, 0, 1}},
        {IconMotion::heartbeat, {1.1875, 1.1875, 0, 0, 0, 1}},
        {IconMotion::rewind, {1, 1, -56.25, 0, 0, 1}},
        {IconMotion::sweep, {1, 1, 30 * r, 0, 0, 1}},
        {IconMotion::drop, {1, 1 - 0.12 * r, 0, 0, 3 * r, 1}},
        {IconMotion::turnKey, {1, 1, 55 * r, 0, 0, 1}},
        {IconMotion::stack, {1 - 0.075 * r, 1 + 0.135 * r, 0, 0, 0, 1}},
        {IconMotion::stretch, {1.225, 0.91, 0, 0, 0, 1}},
        {IconMotion::fold, {1, 1, -7.5 * sin5PiOver8, 0, -1.5 * r, 1}},
        {IconMotion::blink, {1, 1, 0, 1.5 * r, 0, 0.25 + 0.75 * r}},
        {IconMotion::openLid, {1, 1 + 0.15 * r, -6 * r, 0, 0, 1}},
        {IconMotion::hop, {1, 1, 0, 0, -5 * r, 1}},
        {IconMotion::launch, {1, 1, 0, 3 * r, -4 * r, 1}},
        {IconMotion::flicker, {1.06, 0.8875, 0, 0, 0, 1}},
        {IconMotion::flash, {1, 1, 0, 0, 0, 0.35 + 0.65 * r}},
        {IconMotion::float_, {1, 1, 0, 0, -3, 1}},
        {IconMotion::spinGlobe, {1, 1, 56.25, 0, 0, 1}},
        {IconMotion::tilt, {1, 1, 14 * r, 0, 0, 1}},
        {IconMotion::nod, {1, 1, 7.5, 0, 1.5 * r, 1}},
    };
    // There must be exactly one case per motion, so a newly added motion cannot go untested.
    ASSERT_EQ(std::size(cases), IconMotion::allCases.size());
    for (const Case& c : cases) expectNear(c.motion.pose(0.25), c.pose, label(c.motion, 0.25));
}

TEST(IconMotion, DampedOscillationsAtTheMiddle) {
    const double r = std::sqrt(0.5);
    // Sweep swings 30r at a quarter but reaches -20 at the middle. The swing has reversed and
    // become smaller.
    expectNear(IconMotion(IconMotion::sweep).pose(0.5), {1, 1, -20, 0, 0, 1}, "sweep");
    expectNear(IconMotion(IconMotion::stack).pose(0.5), {1.05, 0.91, 0, 0, 0, 1}, "stack");
    expectNear(IconMotion(IconMotion::fold).pose(0.5), {1, 1, 5 * r, 0, -1.5, 1}, "fold");
    // Flicker comes back to rest at the middle.
    expectNear(IconMotion(IconMotion::flicker).pose(0.5), IconPose::rest, "flicker");
    // Flash's opacity is 0.35 at the middle, compared with 0.35 + 0.65r at a quarter.
    expectNear(IconMotion(IconMotion::flash).pose(0.5), {1, 1, 0, 0, 0, 0.35}, "flash");
}
