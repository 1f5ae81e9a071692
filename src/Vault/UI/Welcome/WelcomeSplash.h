#pragma once
// The welcome splash: a 3.5-second title sequence (SplashArt) laid over the whole main window. Every frame is
// drawn from the time since `start` on the scheduler's continuous clock, redrawn about 60 times a second. At 1.12 s
// it gives the haptic tap; at 3.5 s, or at once on a click anywhere on it or on Escape, it calls `onFinish`, once,
// and stops its timers. The caller removes it then, and gives the keyboard back to the screen beneath. It takes the
// keyboard focus when shown, so typing does not reach the fields it hides. Main thread only.
//
// Whether to show it at all (reduced motion, first run) is WelcomePresenter's decision.

#include <QWidget>
#include <functional>

#include "Session/Scheduler.h"

namespace drovane {

class WelcomeSplash : public QWidget {
    Q_OBJECT
  public:
    static constexpr double frameInterval = 1.0 / 60;

    // `start` is a reading of scheduler.now(ClockKind::continuous); `scheduler` must outlive the splash.
    WelcomeSplash(Scheduler& scheduler, double start, std::function<void()> onFinish, QWidget* parent = nullptr);
    ~WelcomeSplash() override;

    // Seconds since `start`.
    double elapsed() const;
    bool isFinished() const { return finished_; }
    // Replaces the haptic tap (tests); the default is HapticFeedback::alignment.
    void setHapticFeedback(std::function<void()> tap);

  signals:
    // A frame was asked for, `elapsed` seconds into the sequence.
    void frameRequested(double elapsed);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void finish();

    Scheduler& scheduler_;
    double start_;
    std::function<void()> onFinish_;
    std::function<void()> haptic_;
    bool finished_ = false;
    ScheduledCall frames_;
    ScheduledCall tap_;
    ScheduledCall end_;
};

}  // namespace drovane
