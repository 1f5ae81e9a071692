/*
 * Drives AutoLock on a virtual clock with fake idle-time and session-event sources, counting the
 * locks it asks for. As the cases show, the auto-lock polls the idle source every 15 seconds and
 * reads the limit at each poll. It locks when the idle time has reached the limit, and locks again
 * at each later poll while the user stays idle. A session event locks only once the scheduler runs
 * its queued work, while quitting locks at once. Each test makes a fresh Rig, so the clock and
 * counts start over.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <memory>
#include <optional>

#include "Session/AutoLock.h"
#include "Session/IdleTimeSource.h"
#include "VirtualScheduler.h"

using namespace drovane;
using drovane::test::VirtualScheduler;

namespace {

// The login session's input, on the test's virtual clock.
class FakeIdleTime : public IdleTimeSource {
  public:
    // Input counts as having happened when the fake is made, so idle time runs from the start.
    explicit FakeIdleTime(const VirtualScheduler& time) : time_(time), lastInput_(time.now()) {}

    void input() { lastInput_ = time_.now(); }
    void makeUnavailable() { available_ = false; }
    int queries = 0;

    // Counts every query, even when unavailable, so tests can tell whether the auto-lock asked at
    // all.
    std::optional<double> idleSeconds() override {
        ++queries;
        if (!available_) return std::nullopt;
        return time_.now() - lastInput_;
    }
    QString unavailableReason() const override {
        return available_ ? QString() : QStringLiteral("Idle time needs an X11 session.");
    }
    QString limitation() const override { return limited; }
    // Empty by default, so a working source adds nothing to limitations().
    QString limited;  // what a working source misses

  private:
    const VirtualScheduler& time_;
    double lastInput_;
    bool available_ = true;
};

class FakeSessionEvents : public SessionEvents {
  public:
    QString reason;
    QString unavailableReason() const override { return reason; }
    // Emits the signal directly; the lock it causes comes only after the scheduler runs.
    void send(Reason why) { emit lockRequested(why); }
};

// An auto-lock on virtual time with fake sources, counting its locks.
struct Rig {
    VirtualScheduler time;
    FakeIdleTime idle{time};
    FakeSessionEvents events;
    double limit = 600;
    int locks = 0;
    // The limit and the lock action are lambdas over the rig's fields, so a test can change limit
    // between polls and read locks. advanceTo assumes the clock read 1000 when the rig was made.
    std::unique_ptr<AutoLock> autoLock =
        std::make_unique<AutoLock>([this] { return limit; }, [this] { ++locks; }, time, idle, events);

    // Advances to `seconds` after the auto-lock was made.
    void advanceTo(double seconds) { time.advance(seconds - (time.now() - 1000)); }
};

class AutoLockTest : public ::testing::Test, public Rig {};

}  // namespace

TEST(AutoLockPollTest, LocksAtTheFirstPollThatFindsTheIdleTimeAtTheLimit) {
    // The last input `inputAt` seconds after start; polls come every 15 s; the limit is 600 s.
    struct Case {
        double inputAt;
        double lockAt;
    };
    // Input at 5 leaves 595 s idle at the poll of 600, so the lock waits for 615. Input at 15.5
    // leaves 599.5 s at 615, so it comes at 630. Input at exactly 15 gives 600 s at 615, which
    // locks, so reaching the limit is enough.
    for (const Case& c : {Case{0, 600}, Case{5, 615}, Case{14.5, 615}, Case{15, 615}, Case{15.5, 630}}) {
        SCOPED_TRACE(c.inputAt);
        Rig rig;
        rig.advanceTo(c.inputAt);
        rig.idle.input();
        // Just before the expected poll nothing has locked, so the lock comes from that poll.
        rig.advanceTo(c.lockAt - 0.001);
        EXPECT_EQ(rig.locks, 0);
        rig.advanceTo(c.lockAt);
        EXPECT_EQ(rig.locks, 1);
    }
}

TEST_F(AutoLockTest, ThePollComesEvery15SecondsAndLocksAgainWhileTheUserStaysIdle) {
    advanceTo(14.9);
    EXPECT_EQ(idle.queries, 0);
    advanceTo(15);
    EXPECT_EQ(idle.queries, 1);
    advanceTo(630);
    // Polls at 15, 30, and so on up to 630 make 42.
    EXPECT_EQ(idle.queries, 42);
    EXPECT_EQ(locks, 3);  // at 600, 615 and 630
    idle.input();
    advanceTo(700);
    // Input at 630 restarts the idle time, which is only 70 s by 700.
    EXPECT_EQ(locks, 3);
}

TEST_F(AutoLockTest, TheLimitIsReadAtEveryPoll) {
    advanceTo(120);
    EXPECT_EQ(locks, 0);
    limit = 60;  // lowered in the settings after two idle minutes
    // At 135 the idle time of 135 s is past the new 60 s limit, so this poll locks.
    advanceTo(135);
    EXPECT_EQ(locks, 1);
}

TEST_F(AutoLockTest, WithIdleLockingOffTheIdleTimeIsNeverAskedButSessionEventsStillLock) {
    // A limit of zero or below turns idle locking off: an hour passes with no query.
    for (double off : {0.0, -10.0}) {
        limit = off;
        locks = 0;
        idle.queries = 0;
        time.advance(3600);
        EXPECT_EQ(idle.queries, 0);
        EXPECT_EQ(locks, 0);
        events.send(SessionEvents::Reason::sleep);
        time.runDue();
        EXPECT_EQ(locks, 1);
    }
}

TEST_F(AutoLockTest, ASessionEventLocksAfterItsHandlerReturned) {
    for (auto reason :
         {SessionEvents::Reason::sleep, SessionEvents::Reason::screenLocked, SessionEvents::Reason::sessionInactive}) {
        locks = 0;
        events.send(reason);
        EXPECT_EQ(locks, 0);
        time.runDue();
        EXPECT_EQ(locks, 1);
    }
    // Two events in one turn lock once.
    locks = 0;
    events.send(SessionEvents::Reason::screenLocked);
    events.send(SessionEvents::Reason::sleep);
    time.runDue();
    EXPECT_EQ(locks, 1);
}

TEST_F(AutoLockTest, QuittingLocksAtOnce) {
    // Emits aboutToQuit synchronously; the lock is counted before the call returns, with no
    // runDue.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(locks, 1);
}

TEST_F(AutoLockTest, AMissingSourceIsReportedAndTheOthersKeepWorking) {
    EXPECT_TRUE(autoLock->limitations().isEmpty());
    idle.makeUnavailable();
    events.reason = QStringLiteral("No login manager answers.");
    // The idle source's reason comes first, then the session events'.
    EXPECT_EQ(autoLock->limitations(), (QStringList{"Idle time needs an X11 session.", "No login manager answers."}));

    advanceTo(3600);
    EXPECT_EQ(locks, 0);
    events.send(SessionEvents::Reason::screenLocked);
    time.runDue();
    EXPECT_EQ(locks, 1);
}

// An idle source that sees only part of the input (X11 applications' on a Wayland desktop) still locks, and says what
// it misses.
TEST_F(AutoLockTest, WhatAWorkingIdleSourceMissesIsReportedAndItStillLocks) {
    idle.limited = QStringLiteral("Only input to X11 applications counts.");
    events.reason = QStringLiteral("No login manager answers.");
    EXPECT_EQ(autoLock->limitations(),
              (QStringList{"Only input to X11 applications counts.", "No login manager answers."}));
    advanceTo(600);
    EXPECT_EQ(locks, 1);
}

TEST_F(AutoLockTest, DestroyingTheAutoLockStopsItsPollAndDropsAPendingLock) {
    events.send(SessionEvents::Reason::sleep);
    // Two pending entries: the 15-second poll and the lock queued by the event.
    EXPECT_EQ(time.pendingCount(), 2u);
    autoLock.reset();
    EXPECT_EQ(time.pendingCount(), 0u);
    time.advance(3600);
    EXPECT_EQ(locks, 0);
}
