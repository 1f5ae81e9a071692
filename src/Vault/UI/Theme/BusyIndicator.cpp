/*
 * A looping animation from 0 to 1 stores its value as the phase and repaints; paintEvent draws the
 * faint ring and a quarter arc turned by that phase. The animation starts in showEvent and stops
 * in hideEvent.
 */
#include "UI/Theme/BusyIndicator.h"

#include <QPainter>
#include <QVariantAnimation>

#include "UI/Theme/Theme.h"

namespace drovane {

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("In progress"));
    turn_ = new QVariantAnimation(this);
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(turnMilliseconds);
    // -1 repeats the turn until hideEvent stops it.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        phase_ = value.toDouble();
        update();
    });
}

bool BusyIndicator::isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

QSize BusyIndicator::sizeHint() const { return {diameter, diameter}; }

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_->start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_->stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half the line width keeps the whole stroke inside the 16 x 16 widget.
    const double inset = lineWidth / 2;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(Theme::withOpacity(Theme::secondary(), 0.25), lineWidth));
    painter.drawEllipse(ring);
    QPen arc(Theme::secondary(), lineWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles in sixteenths of a degree, anticlockwise; the arc turns clockwise.
    painter.drawArc(ring, int(-phase_ * 360 * 16) + 90 * 16, -90 * 16);
}

}  // namespace drovane
