#pragma once
// Moments the vault should lock because of what happens to the computer or the login session: it is about to
// sleep, its displays went to sleep, its screen was locked, or the user switched to another session. The program's
// source is Platform/DesktopSessionEvents; tests emit the signal themselves. Main thread only.

#include <QObject>
#include <QString>

namespace drovane {

class SessionEvents : public QObject {
    Q_OBJECT
  public:
    enum class Reason {
        sleep,            // the system is about to sleep
        displaySleep,     // the displays went to sleep (the screen saver came on)
        screenLocked,     // the session's screen was locked
        sessionInactive,  // the user switched to another login session
    };
    Q_ENUM(Reason)

    using QObject::QObject;

    // Empty when every event above can be reported here; otherwise a short text for the user saying what is
    // missing (for example that no login manager answers). A source may still report some events then.
    virtual QString unavailableReason() const = 0;

  signals:
    void lockRequested(drovane::SessionEvents::Reason reason);
};

}  // namespace drovane
