/*
 * Connects the idle poll, the session's lock requests and the application's quit to the given lock
 * action.
 */
#include "Session/AutoLock.h"

#include <QCoreApplication>

#include "Session/IdleTimeSource.h"

namespace drovane {

AutoLock::AutoLock(std::function<double()> idleLimitSeconds, std::function<void()> onLock, Scheduler& scheduler,
                   IdleTimeSource& idleTime, SessionEvents& sessionEvents, QObject* parent)
    : QObject(parent),
      idleLimitSeconds_(std::move(idleLimitSeconds)),
      onLock_(std::move(onLock)),
      scheduler_(scheduler),
      idleTime_(idleTime),
      sessionEvents_(sessionEvents) {
    connect(&sessionEvents_, &SessionEvents::lockRequested, this, [this] { lockSoon(); });
    // Without a QCoreApplication instance no quit hook is made; the poll and the session events
    // still lock.
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { onLock_(); });
    pollTimer_ = scheduler_.callEvery(pollInterval, [this] { poll(); });
}

QStringList AutoLock::limitations() const {
    QStringList limitations;
    for (const QString& limitation :
         {idleTime_.unavailableReason(), idleTime_.limitation(), sessionEvents_.unavailableReason()})
        if (!limitation.isEmpty()) limitations << limitation;
    return limitations;
}

void AutoLock::poll() {
    double limit = idleLimitSeconds_();
    // Written as !(limit > 0) so that a limit that is not a number also switches idle locking off.
    if (!(limit > 0)) return;
    std::optional<double> idle = idleTime_.idleSeconds();
    // A desktop that cannot tell the idle time (nullopt) never locks from here.
    if (idle && *idle >= limit) onLock_();
}

void AutoLock::lockSoon() {
    // Several events in one turn need one lock.
    if (!pendingLock_.isPending()) pendingLock_ = scheduler_.callAfter(0, [this] { onLock_(); });
}

}  // namespace drovane
