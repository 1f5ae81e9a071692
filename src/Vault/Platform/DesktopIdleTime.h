#pragma once
// The login session's idle time from the X server's screen-saver extension (XScreenSaverQueryInfo), which counts
// input to every application on the display. Works only when the application runs on X11 (Qt's "xcb" platform):
// on Wayland the X server, if any, sees only its own clients' input, so the source reports itself unavailable there
// rather than lock while the user types elsewhere. Create after the QGuiApplication. Main thread only.

#include <QString>

#include "Session/IdleTimeSource.h"

struct _XDisplay;

namespace drovane {

class DesktopIdleTime : public IdleTimeSource {
  public:
    DesktopIdleTime();

    std::optional<double> idleSeconds() override;
    QString unavailableReason() const override { return reason_; }

  private:
    _XDisplay* display_ = nullptr;  // Qt's connection; not ours to close
    QString reason_;
};

}  // namespace drovane
