#pragma once
// Session events from systemd-logind over D-Bus: the manager's PrepareForSleep(true) (about to sleep), and for this
// login session its Lock signal and its LockedHint becoming true (screen locked) and its Active property becoming
// false (the user switched to another session). Without a bus or without logind the source reports itself
// unavailable and emits nothing; when only this process's session cannot be found, sleep is still reported.
// Main thread only.

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include "Session/SessionEvents.h"

namespace drovane {

class LoginSessionEvents : public SessionEvents {
    Q_OBJECT
  public:
    // Watches logind on `bus` (the program passes the system bus). The session is the one named `sessionID` (the
    // program passes $XDG_SESSION_ID); when that is empty, the session of this process. Asks logind synchronously,
    // waiting at most a few seconds.
    explicit LoginSessionEvents(QDBusConnection bus, const QString& sessionID, QObject* parent = nullptr);

    QString unavailableReason() const override { return reason_; }
    // The session's object path, empty when it was not found.
    QString sessionPath() const { return sessionPath_; }

  private slots:
    void prepareForSleep(bool starting);
    void sessionLock();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&);

  private:
    QString findSession(const QString& sessionID);

    QDBusConnection bus_;
    QString sessionPath_;
    QString reason_;
};

}  // namespace drovane
