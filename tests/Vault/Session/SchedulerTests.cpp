// The scheduling contract every timed behaviour relies on, pinned on the virtual clock the other tests use.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VirtualScheduler.h"

using namespace drovane;
using drovane::test::VirtualScheduler;

TEST(SchedulerTest, CallsRunInTimeOrderAtTheirOwnMomentAndTiesInTheOrderTheyWereMade) {
    VirtualScheduler time;
    const double start = time.now();
    std::vector<std::pair<std::string, double>> ran;
    // Each closure keeps its own copy of the name and records the virtual seconds since the start
    // at the moment it runs.
    auto record = [&](std::string name) { return [&, name] { ran.emplace_back(name, time.now() - start); }; };
    // This call is made first but due last: calls run by due time, not by the order they were made
    // in.
    ScheduledCall late = time.callAfter(3, record("late"));
    ScheduledCall tieFirst = time.callAfter(1, record("tie 1"));
    ScheduledCall tieSecond = time.callAfter(1, record("tie 2"));
    // Nothing sleeps here, so both clocks move together and this call falls due at 2.
    ScheduledCall asleep = time.callAfter(2, record("continuous"), ClockKind::continuous);

    // The advance runs only the calls due by 2.5, each at its own moment. now() inside them reads
    // 1, 1 and 2, and the clock stops at 2.5, not at the last call's time.
    time.advance(2.5);
    EXPECT_EQ(ran, (std::vector<std::pair<std::string, double>>{{"tie 1", 1}, {"tie 2", 1}, {"continuous", 2}}));
    EXPECT_EQ(time.now() - start, 2.5);
    time.advance(0.5);
    EXPECT_EQ(ran.back(), (std::pair<std::string, double>{"late", 3}));
    EXPECT_FALSE(late.isPending());
}

TEST(SchedulerTest, SmallStepsAddUpExactly) {
    VirtualScheduler time;
    int runs = 0;
    ScheduledCall call = time.callAfter(15, [&] { ++runs; });
    // Stopping just short of 15 must not run the call; the next 0.1 reaches 15 and runs it once.
    time.advance(14.9);
    EXPECT_EQ(runs, 0);
    time.advance(0.1);
    EXPECT_EQ(runs, 1);
}

TEST(SchedulerTest, AZeroDelayRunsOnTheNextTurnNeverInsideTheCall) {
    VirtualScheduler time;
    // A zero, a negative and a NaN delay all mean "as soon as possible". None runs inside
    // callAfter, and one runDue runs it.
    for (double delay : {0.0, -4.0, std::nan("")}) {
        int runs = 0;
        ScheduledCall call = time.callAfter(delay, [&] { ++runs; });
        EXPECT_EQ(runs, 0) << delay;
        time.runDue();
        EXPECT_EQ(runs, 1) << delay;
    }
}

TEST(SchedulerTest, TheHandleOwnsTheCall) {
    VirtualScheduler time;
    std::vector<std::string> ran;
    {
        // The handle is destroyed at the end of this scope, which takes its call with it.
        ScheduledCall dropped = time.callAfter(1, [&] { ran.push_back("dropped"); });
    }
    ScheduledCall replaced = time.callAfter(1, [&] { ran.push_back("replaced"); });
    // Assigning a new call drops the call the handle held before, so "replaced" never runs.
    replaced = time.callAfter(1, [&] { ran.push_back("replacement"); });
    ScheduledCall moved = time.callAfter(1, [&] { ran.push_back("moved"); });
    // Moving leaves the source handle empty, and the call stays pending under keeper.
    ScheduledCall keeper = std::move(moved);
    EXPECT_FALSE(moved.isPending());
    EXPECT_TRUE(keeper.isPending());
    ScheduledCall cancelled = time.callAfter(1, [&] { ran.push_back("cancelled"); });
    cancelled.cancel();

    time.advance(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"replacement", "moved"}));
    EXPECT_EQ(time.pendingCount(), 0u);
}

TEST(SchedulerTest, ARepeatingCallTicksEveryIntervalUntilItCancelsItself) {
    VirtualScheduler time;
    const double start = time.now();
    std::vector<double> ticks;
    // Declared before callEvery so the closure can capture it by reference and cancel its own
    // repeats.
    ScheduledCall repeating;
    repeating = time.callEvery(15, [&] {
        ticks.push_back(time.now() - start);
        // Cancelling inside the third run stops the ticks at 45, although the advance reaches
        // 114.5.
        if (ticks.size() == 3) repeating.cancel();
    });
    time.advance(14.5);
    EXPECT_TRUE(ticks.empty());
    time.advance(100);
    EXPECT_EQ(ticks, (std::vector<double>{15, 30, 45}));
    EXPECT_EQ(time.pendingCount(), 0u);
    // An interval of zero would never move time forward, so callEvery rejects it with
    // std::invalid_argument.
    EXPECT_THROW((void)time.callEvery(0, [] {}), std::invalid_argument);
}

TEST(SchedulerTest, CallsMadeByARunningCallRunWithinTheSameAdvance) {
    VirtualScheduler time;
    const double start = time.now();
    std::vector<double> ran;
    ScheduledCall second;
    ScheduledCall first = time.callAfter(1, [&] {
        ran.push_back(time.now() - start);
        // Made at virtual time 1 with a delay of 2, this call falls due at 3, inside the same
        // advance to 5.
        second = time.callAfter(2, [&] { ran.push_back(time.now() - start); });
    });
    time.advance(5);
    EXPECT_EQ(ran, (std::vector<double>{1, 3}));
}

TEST(SchedulerTest, SleepMovesOnlyTheContinuousClockAndRunsWhatFellDueOnWaking) {
    VirtualScheduler time;
    std::vector<std::string> ran;
    ScheduledCall awake = time.callAfter(30, [&] { ran.push_back("monotonic"); });
    ScheduledCall deadline = time.callAfter(
        30, [&] { ran.push_back("continuous"); }, ClockKind::continuous);
    const double monotonicBefore = time.now(ClockKind::monotonic);
    const double continuousBefore = time.now(ClockKind::continuous);

    // Only the continuous clock moves by 40. Its call due at 30 runs on waking, and the monotonic
    // call is still 30 away, as untilNextCall shows.
    time.sleep(40);
    EXPECT_EQ(ran, std::vector<std::string>{"continuous"});
    EXPECT_EQ(time.now(ClockKind::monotonic), monotonicBefore);
    EXPECT_EQ(time.now(ClockKind::continuous) - continuousBefore, 40);
    EXPECT_EQ(time.untilNextCall(), 30);
    time.advance(30);
    EXPECT_EQ(ran, (std::vector<std::string>{"continuous", "monotonic"}));
}
