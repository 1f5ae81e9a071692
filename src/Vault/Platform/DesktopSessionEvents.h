#pragma once
// Every source of the moments the vault should lock on this desktop, as one: systemd-logind's sleep, screen lock
// and session switch (LoginSessionEvents) and the X server's display sleep (DisplaySleepEvents). Create after the
// QGuiApplication. Main thread only.

#include "Platform/DisplaySleepEvents.h"
#include "Platform/LoginSessionEvents.h"

namespace drovane {

class DesktopSessionEvents : public SessionEvents {
    Q_OBJECT
  public:
    // `bus` and `sessionID` as for LoginSessionEvents.
    DesktopSessionEvents(QDBusConnection bus, const QString& sessionID, QObject* parent = nullptr);

    // The reasons of the sources that cannot work here, one sentence each; empty when all work.
    QString unavailableReason() const override;

  private:
    LoginSessionEvents login_;
    DisplaySleepEvents displays_;
};

}  // namespace drovane
