#pragma once
// The login session's idle time from the X server's screen-saver extension (XScreenSaverQueryInfo), which counts
// input to every application on the display. Works only when the application runs on X11 (Qt's "xcb" platform):
// on another platform the source reports itself unavailable. Through XWayland on a Wayland desktop it works but sees
// only the input to X11 applications (DesktopSession), and says so: the vault may lock while the user works in
// others. Create after the QGuiApplication. Main thread only.

#include <QString>

#include "Session/IdleTimeSource.h"

struct _XDisplay;

namespace drovane {

class DesktopIdleTime : public IdleTimeSource {
  public:
    DesktopIdleTime();

    std::optional<double> idleSeconds() override;
    QString unavailableReason() const override { return reason_; }
    QString limitation() const override { return limitation_; }

    static inline const QString throughXWaylandText = QStringLiteral(
        "On Wayland, only input to X11 applications counts as activity, so the vault may lock while you work in "
        "other applications.");

  private:
    _XDisplay* display_ = nullptr;  // Qt's connection; not ours to close
    QString reason_;
    QString limitation_;
};

}  // namespace drovane
