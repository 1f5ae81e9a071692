#pragma once
// Locks the vault without the user asking: when the login session has had no input for longer than the idle limit,
// and when the computer is about to sleep, the displays sleep, the screen is locked, the user switches to another
// session or the application quits. It knows nothing of the vault: it is given the limit and the lock action.
//
// The idle time is polled every 15 seconds, the first time 15 seconds after construction. A poll asks
// idleLimitSeconds() afresh (so a changed setting applies at the next poll); a limit of 0 or less switches idle
// locking off and the idle source is then not asked at all. An idle time at or beyond the limit calls onLock, and
// does so again at every later poll while the user stays idle (locking a locked vault does nothing). A session event
// calls onLock on the next turn of the event loop, after its handler has returned; quitting calls it at once,
// since no later turn may come.
//
// A source that cannot work on this desktop, or works only in part, is reported through limitations(); the others
// keep working.
// Main thread only.

#include <QObject>
#include <QStringList>
#include <functional>

#include "Session/Scheduler.h"
#include "Session/SessionEvents.h"

namespace drovane {

class IdleTimeSource;

class AutoLock : public QObject {
    Q_OBJECT
  public:
    static constexpr double pollInterval = 15;

    // The sources and the scheduler must outlive the auto-lock.
    AutoLock(std::function<double()> idleLimitSeconds, std::function<void()> onLock, Scheduler& scheduler,
             IdleTimeSource& idleTime, SessionEvents& sessionEvents, QObject* parent = nullptr);

    // For the Security settings, what does not work here: the reasons of the sources that cannot work (idle time
    // first), and what the idle time misses; empty when both sources work fully.
    QStringList limitations() const;

  private:
    void poll();
    void lockSoon();

    std::function<double()> idleLimitSeconds_;
    std::function<void()> onLock_;
    Scheduler& scheduler_;
    IdleTimeSource& idleTime_;
    SessionEvents& sessionEvents_;
    ScheduledCall pollTimer_;
    ScheduledCall pendingLock_;
};

}  // namespace drovane
