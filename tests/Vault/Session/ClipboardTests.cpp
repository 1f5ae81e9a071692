/*
 * Checks concealed copies on a fake system clipboard and a virtual clock. Each copy is marked
 * concealed and schedules its own clearing after the given delay, and that clearing removes only
 * the text its copy put there. A delay of zero, below zero or NaN schedules none and also drops an
 * earlier pending clearing. Time asleep counts towards the delay, and destroying the Clipboard
 * cancels what it still had pending.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FakeClipboard.h"
#include "Session/Clipboard.h"
#include "VirtualScheduler.h"

using namespace drovane;
using drovane::test::FakeClipboard;
using drovane::test::VirtualScheduler;

namespace {

class ClipboardTest : public ::testing::Test {
  protected:
    VirtualScheduler time;
    FakeClipboard system;
    Clipboard clipboard{system, time};
};

}  // namespace

TEST_F(ClipboardTest, ACopyIsConcealedAndClearedWhenTheDelayIsOver) {
    clipboard.copyConcealed("s3cret", 30);
    EXPECT_EQ(system.text, "s3cret");
    EXPECT_TRUE(system.concealed);
    time.advance(29.999);
    EXPECT_EQ(system.text, "s3cret");
    time.advance(0.001);
    EXPECT_EQ(system.text, "");
}

TEST_F(ClipboardTest, WhatWasCopiedElsewhereMeanwhileIsLeftAlone) {
    clipboard.copyConcealed("s3cret", 30);
    time.advance(10);
    // The clipboard now holds other text, so the first copy's clearing leaves it.
    system.copyFromElsewhere("a recipe");
    time.advance(60);
    EXPECT_EQ(system.text, "a recipe");
}

TEST_F(ClipboardTest, OfTwoCopiesEachIsClearedOnlyByItsOwnDelay) {
    clipboard.copyConcealed("first", 30);
    time.advance(10);
    clipboard.copyConcealed("second", 30);
    time.advance(20);  // the first copy's time: the second stays
    EXPECT_EQ(system.text, "second");
    time.advance(9.9);
    EXPECT_EQ(system.text, "second");
    time.advance(0.1);
    EXPECT_EQ(system.text, "");
}

TEST_F(ClipboardTest, ADelayOfZeroOrLessLeavesTheCopyForGood) {
    for (double delay : {0.0, -5.0, std::nan("")}) {
        clipboard.copyConcealed("kept", 30);
        // Copying the same text with no delay also drops the first copy's timer, so nothing is
        // pending afterwards.
        clipboard.copyConcealed("kept", delay);
        time.advance(86400);
        EXPECT_EQ(system.text, "kept") << delay;
        EXPECT_EQ(time.pendingCount(), 0u);
    }
}

TEST_F(ClipboardTest, TimeAsleepCountsTowardsTheDelay) {
    clipboard.copyConcealed("s3cret", 30);
    time.advance(5);
    // The clearing fell due 25 s into the hour asleep and has run by the time the sleep ends.
    time.sleep(3600);
    EXPECT_EQ(system.text, "");
}

TEST_F(ClipboardTest, APendingClearingGoesWithTheClipboard) {
    auto shortLived = std::make_unique<Clipboard>(system, time);
    shortLived->copyConcealed("s3cret", 30);
    shortLived.reset();
    EXPECT_EQ(time.pendingCount(), 0u);
    time.advance(60);
    EXPECT_EQ(system.text, "s3cret");
}
