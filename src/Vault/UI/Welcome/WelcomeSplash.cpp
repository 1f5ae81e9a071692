/*
 * Plays a timed title sequence: one repeating scheduler call redraws and signals each frame, and
 * two one-shot calls give the haptic tap and end the sequence, all timed from `start` on the
 * continuous clock. Painting reads the same elapsed time, so frames follow the clock rather than
 * the number of calls. A click, Escape or the end call all go through finish(), which cancels the
 * three calls and reports once.
 */
#include "UI/Welcome/WelcomeSplash.h"

#include <QKeyEvent>
#include <QPainter>

#include "Platform/HapticFeedback.h"
#include "UI/Welcome/SplashArt.h"
#include "UI/Welcome/SplashCurves.h"

namespace drovane {

WelcomeSplash::WelcomeSplash(Scheduler& scheduler, double start, std::function<void()> onFinish, QWidget* parent)
    : QWidget(parent),
      scheduler_(scheduler),
      start_(start),
      onFinish_(std::move(onFinish)),
      haptic_(&HapticFeedback::alignment) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Welcome to %1. Click to skip.").arg(SplashArt::wordmark()));
    frames_ = scheduler_.callEvery(frameInterval, [this] {
        update();
        emit frameRequested(elapsed());
    });
    // Each delay subtracts the time already past since `start`, so a splash built late still taps
    // and ends on schedule.
    tap_ = scheduler_.callAfter(
        SplashCurves::hapticTime - elapsed(), [this] { haptic_(); }, ClockKind::continuous);
    end_ = scheduler_.callAfter(
        SplashCurves::duration - elapsed(), [this] { finish(); }, ClockKind::continuous);
}

WelcomeSplash::~WelcomeSplash() = default;

double WelcomeSplash::elapsed() const { return scheduler_.now(ClockKind::continuous) - start_; }

void WelcomeSplash::setHapticFeedback(std::function<void()> tap) { haptic_ = std::move(tap); }

void WelcomeSplash::finish() {
    // A click and the end call can both reach here, so this guard lets onFinish_ run only once.
    if (finished_) return;
    finished_ = true;
    frames_.cancel();
    tap_.cancel();
    end_.cancel();
    if (onFinish_) onFinish_();
}

void WelcomeSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SplashArt::draw(painter, size(), elapsed());
}

void WelcomeSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Taken after the base handler so that keys reach the splash, not the fields it covers.
    setFocus(Qt::OtherFocusReason);
}

void WelcomeSplash::mousePressEvent(QMouseEvent* event) {
    event->accept();
    finish();
}

void WelcomeSplash::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish();
        return;
    }
    // Other keys stop here rather than reach the screen beneath.
    event->accept();
}

}  // namespace drovane
