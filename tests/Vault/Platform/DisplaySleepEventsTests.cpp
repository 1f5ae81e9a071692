// The X server's screen saver coming on and going off, as `xset` makes it do, and what DisplaySleepEvents makes of it.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/DisplaySleepEvents.h"
#include "Support/RunProgram.h"
#include "WaitUntil.h"

using namespace drovane;
using drovane::test::runProgram;
using drovane::test::waitUntil;
using Reason = SessionEvents::Reason;

TEST(DisplaySleepEventsTest, TheScreenSaverComingOnAsksForALockAndGoingOffDoesNot) {
    DisplaySleepEvents events;
    ASSERT_TRUE(events.unavailableReason().isEmpty()) << events.unavailableReason().toStdString();
    std::vector<Reason> reasons;
    QObject::connect(&events, &SessionEvents::lockRequested, [&](Reason why) { reasons.push_back(why); });

    ASSERT_EQ(runProgram({"xset", "s", "activate"}).exitStatus, 0);
    ASSERT_TRUE(waitUntil([&] { return !reasons.empty(); }));
    EXPECT_EQ(reasons, std::vector<Reason>{Reason::displaySleep});

    // The saver going off again comes as a notification too; it must not ask for anything. The next activation's
    // notification comes after it, so once that one is in, the one before has been seen.
    ASSERT_EQ(runProgram({"xset", "s", "reset"}).exitStatus, 0);
    ASSERT_EQ(runProgram({"xset", "s", "activate"}).exitStatus, 0);
    ASSERT_TRUE(waitUntil([&] { return reasons.size() >= 2; }));
    EXPECT_EQ(reasons, (std::vector<Reason>{Reason::displaySleep, Reason::displaySleep}));
}
