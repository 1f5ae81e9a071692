#include "UI/Theme/BusyIndicator.h"

#include <QPainter>

#include "UI/Theme/Theme.h"

namespace drovane {

BusyIndicator::BusyIndicator(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    turn_.setInterval(50);
    connect(&turn_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void BusyIndicator::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy_) {
        turn_.start();
    } else {
        turn_.stop();
    }
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    if (!busy_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(1.5, width() / 8.0);
    painter.setPen(QPen(Theme::secondary(), pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF circle = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.drawArc(circle, -angle_ * 16, 270 * 16);
}

}  // namespace drovane
