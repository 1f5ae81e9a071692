// The program's scheduler on the real clocks and event loop. The delays are a few hundredths of a second; nothing
// here measures how long anything took.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/SystemScheduler.h"
#include "WaitUntil.h"

using namespace drovane;

TEST(SystemSchedulerTest, CallsRunFromTheEventLoopInDeadlineOrderOnBothClocks) {
    SystemScheduler scheduler;
    std::vector<std::string> ran;
    // Deadlines far enough apart that a busy computer pausing this thread between two of these lines keeps them in
    // their order.
    ScheduledCall late = scheduler.callAfter(0.6, [&] { ran.push_back("late"); });
    ScheduledCall continuous = scheduler.callAfter(
        0.3, [&] { ran.push_back("continuous"); }, ClockKind::continuous);
    ScheduledCall soon = scheduler.callAfter(0, [&] { ran.push_back("soon"); });
    ScheduledCall cancelled = scheduler.callAfter(0.1, [&] { ran.push_back("cancelled"); });
    cancelled.cancel();
    EXPECT_TRUE(ran.empty());

    EXPECT_TRUE(test::waitUntil([&] { return ran.size() == 3; }, 20000));
    EXPECT_EQ(ran, (std::vector<std::string>{"soon", "continuous", "late"}));
    EXPECT_FALSE(late.isPending());
}

// A busy event loop finds several timers fired at once: the calls run in the order they fell due, not in the order
// they were made.
TEST(SystemSchedulerTest, CallsThatFellDueWhileTheEventLoopWasBusyRunInDeadlineOrder) {
    SystemScheduler scheduler;
    std::vector<std::string> ran;
    ScheduledCall third = scheduler.callAfter(0.3, [&] { ran.push_back("third"); });
    ScheduledCall second = scheduler.callAfter(
        0.2, [&] { ran.push_back("second"); }, ClockKind::continuous);
    ScheduledCall first = scheduler.callAfter(0.1, [&] { ran.push_back("first"); });
    // The thread is busy, without turning the event loop, until all three are due.
    const double scheduled = scheduler.now();
    while (scheduler.now() < scheduled + 0.4) ::usleep(1000);

    EXPECT_TRUE(test::waitUntil([&] { return ran.size() == 3; }, 20000));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(SystemSchedulerTest, TheContinuousClockCountsAtLeastAsMuchAsTheMonotonicOne) {
    SystemScheduler scheduler;
    // CLOCK_BOOTTIME adds the time asleep to CLOCK_MONOTONIC.
    EXPECT_GE(scheduler.now(ClockKind::continuous) + 1e-3, scheduler.now(ClockKind::monotonic));
    double before = scheduler.now();
    EXPECT_GE(scheduler.now(), before);
}

TEST(SystemSchedulerTest, ARepeatingCallTicksUntilItCancelsItself) {
    SystemScheduler scheduler;
    int ticks = 0;
    ScheduledCall repeating;
    repeating = scheduler.callEvery(0.01, [&] {
        if (++ticks == 3) repeating.cancel();
    });
    EXPECT_TRUE(test::waitUntil([&] { return !repeating.isPending(); }, 5000));
    // A tick that was due when it was cancelled never comes.
    ScheduledCall marker = scheduler.callAfter(0.03, [] {});
    test::waitUntil([&] { return !marker.isPending(); }, 5000);
    EXPECT_EQ(ticks, 3);
}

TEST(SystemSchedulerTest, AnEndlessDelayWaitsAndANonNumberRunsAtOnce) {
    SystemScheduler scheduler;
    bool endless = false, notANumber = false;
    ScheduledCall far = scheduler.callAfter(
        1e300, [&] { endless = true; }, ClockKind::continuous);
    ScheduledCall now = scheduler.callAfter(std::nan(""), [&] { notANumber = true; });
    EXPECT_TRUE(test::waitUntil([&] { return notANumber; }, 5000));
    EXPECT_FALSE(endless);
    EXPECT_TRUE(far.isPending());
}
