// The session events as systemd-logind sends them, from python3-dbusmock's logind on a D-Bus daemon of our own.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/LoginSessionEvents.h"
#include "PrivateLogind.h"
#include "Session/AutoLock.h"
#include "Session/IdleTimeSource.h"
#include "VirtualScheduler.h"
#include "WaitUntil.h"

using namespace drovane;
using drovane::test::PrivateBus;
using drovane::test::PrivateLogind;
using Reason = SessionEvents::Reason;

namespace {

// One mock logind serves the whole suite: it is created before the first test and reset after the
// last, which stops its dbus-daemon and mock processes.
class LoginSessionEventsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { logind = std::make_unique<PrivateLogind>(); }
    static void TearDownTestSuite() { logind.reset(); }
    static std::unique_ptr<PrivateLogind> logind;

    // Collects what `events` reports.
    static std::shared_ptr<std::vector<Reason>> record(SessionEvents& events) {
        // The vector is shared with the lambda by value, so it stays alive after this function
        // returns and for as long as the connection can call it.
        auto reasons = std::make_shared<std::vector<Reason>>();
        QObject::connect(&events, &SessionEvents::lockRequested, [reasons](Reason why) { reasons->push_back(why); });
        return reasons;
    }
};

std::unique_ptr<PrivateLogind> LoginSessionEventsTest::logind;

// An idle source that never has a reading yet reports nothing missing, so AutoLock cannot lock for
// idleness and only session events can make it lock.
class NoIdleTime : public IdleTimeSource {
  public:
    std::optional<double> idleSeconds() override { return std::nullopt; }
    QString unavailableReason() const override { return {}; }
};

}  // namespace

TEST_F(LoginSessionEventsTest, SleepScreenLockAndLeavingTheSessionAreReportedAndTheirOppositesAreNot) {
    LoginSessionEvents events(logind->connection(), PrivateLogind::sessionID);
    EXPECT_TRUE(events.unavailableReason().isEmpty()) << events.unavailableReason().toStdString();
    auto reasons = record(events);

    struct Case {
        const char* what;
        std::function<void()> send;
        std::vector<Reason> expected;
    };
    const Case cases[] = {
        {"about to sleep", [] { logind->prepareForSleep(true); }, {Reason::sleep}},
        {"woken up", [] { logind->prepareForSleep(false); }, {}},
        {"the Lock signal", [] { logind->lockSession(); }, {Reason::screenLocked}},
        {"LockedHint true", [] { logind->setSessionProperty("LockedHint", true); }, {Reason::screenLocked}},
        {"LockedHint false", [] { logind->setSessionProperty("LockedHint", false); }, {}},
        {"Active false", [] { logind->setSessionProperty("Active", false); }, {Reason::sessionInactive}},
        {"Active true", [] { logind->setSessionProperty("Active", true); }, {}},
        {"another property", [] { logind->setSessionProperty("IdleHint", true); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reasons->clear();
        c.send();
        // Signals from one sender arrive in order: once this marker is in, the case's own signal has been handled.
        logind->lockSession();
        std::vector<Reason> expected = c.expected;
        expected.push_back(Reason::screenLocked);
        // Waits up to 10 s. For example, "LockedHint false" expects nothing, so expected becomes
        // just the marker and the wait ends at one report.
        EXPECT_TRUE(test::waitUntil([&] { return reasons->size() >= expected.size(); }, 10000));
        // Delivers anything still queued, so a surplus report behind the marker shows up in the
        // comparison below.
        QCoreApplication::processEvents();
        EXPECT_EQ(*reasons, expected);
    }
}

TEST_F(LoginSessionEventsTest, WithoutASessionIDTheSessionOfThisProcessIsWatched) {
    LoginSessionEvents events(logind->connection(), QString());
    // With an empty id the object asks for the caller's session, which the mock answers through
    // GetSessionByPID for this process only.
    EXPECT_EQ(events.sessionPath(), logind->sessionPath());
    EXPECT_TRUE(events.unavailableReason().isEmpty());
}

TEST_F(LoginSessionEventsTest, AnUnknownSessionStillReportsSleepAndSaysWhatIsMissing) {
    // The mock's GetSession raises NoSuchSession for "nosuch", so no path is found;
    // PrepareForSleep comes from the manager object, so sleep is still expected.
    LoginSessionEvents events(logind->connection(), QStringLiteral("nosuch"));
    EXPECT_TRUE(events.sessionPath().isEmpty());
    EXPECT_FALSE(events.unavailableReason().isEmpty());
    auto reasons = record(events);
    logind->prepareForSleep(true);
    EXPECT_TRUE(test::waitUntil([&] { return !reasons->empty(); }, 10000));
    EXPECT_EQ(*reasons, std::vector<Reason>{Reason::sleep});
}

TEST_F(LoginSessionEventsTest, TheAutoLockLocksOnSleepAndOnTheSessionsLockWhileIdleLockingIsOff) {
    test::VirtualScheduler time;
    NoIdleTime idle;
    LoginSessionEvents events(logind->connection(), PrivateLogind::sessionID);
    int locks = 0;
    // The first function returns 0.0 and the second counts locks; time is the virtual scheduler,
    // so nothing in AutoLock runs until runDue or advance is called.
    AutoLock autoLock([] { return 0.0; }, [&] { ++locks; }, time, idle, events);
    // Each poll runs the scheduler's due work first, so a lock that AutoLock defers through the
    // scheduler still gets counted within the 10 s wait.
    auto lockedAfter = [&](int count) {
        return test::waitUntil(
            [&] {
                time.runDue();
                return locks >= count;
            },
            10000);
    };

    logind->prepareForSleep(true);
    EXPECT_TRUE(lockedAfter(1));
    logind->lockSession();
    EXPECT_TRUE(lockedAfter(2));
    // An hour of virtual time must add no lock, because the idle source never reports a reading.
    time.advance(3600);
    EXPECT_EQ(locks, 2);
}

// A plain test with its own bare bus, separate from the suite's mock: with no logind there, the
// reason must mention "logind".
TEST(LoginSessionEventsWithoutLogindTest, ABusWithoutLogindOrNoBusAtAllIsReportedAndNothingIsSent) {
    PrivateBus bus;
    LoginSessionEvents withoutLogind(bus.connection(), QStringLiteral("c1"));
    EXPECT_TRUE(withoutLogind.unavailableReason().contains("logind"))
        << withoutLogind.unavailableReason().toStdString();

    // A bus address whose socket path does not exist, so the connection never opens and the reason
    // must mention "bus".
    QDBusConnection nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nowhere");
    LoginSessionEvents withoutBus(nowhere, QStringLiteral("c1"));
    EXPECT_TRUE(withoutBus.unavailableReason().contains("bus")) << withoutBus.unavailableReason().toStdString();
    QDBusConnection::disconnectFromBus("nowhere");
}
