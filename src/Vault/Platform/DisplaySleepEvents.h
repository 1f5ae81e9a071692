#pragma once
// The displays going to sleep, from the X server's screen-saver extension: its notification that the screen saver
// came on (blanking the screen, running a saver, or powering the displays down after it) asks for a lock with the
// reason displaySleep. Works only when the application runs on X11 (Qt's "xcb" platform); elsewhere it reports
// itself unavailable and emits nothing. Create after the QGuiApplication. Main thread only.

#include <QAbstractNativeEventFilter>

#include "Session/SessionEvents.h"

namespace drovane {

class DisplaySleepEvents : public SessionEvents, private QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    explicit DisplaySleepEvents(QObject* parent = nullptr);
    ~DisplaySleepEvents() override;

    QString unavailableReason() const override { return reason_; }

  private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    int notifyEventType_ = -1;  // the extension's event code on this server
    QString reason_;
};

}  // namespace drovane
