#include "UI/ItemDetail/CountdownRing.h"

#include <QPainter>

#include "UI/ItemDetail/CodeDisplay.h"
#include "UI/Theme/Theme.h"

namespace drovane {

CountdownRing::CountdownRing(QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

void CountdownRing::setRemaining(int64_t secondsRemaining, int64_t period) {
    remaining_ = secondsRemaining;
    period_ = period;
    update();
}

double CountdownRing::fraction() const { return ItemDetailRules::ringFraction(remaining_, period_); }

QColor CountdownRing::arcColor() const {
    return ItemDetailRules::ringTone(remaining_) == ItemDetailRules::RingTone::warning ? Theme::orange()
                                                                                       : ItemDetailRules::ringBlue();
}

void CountdownRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the circle, which stays inside the 24-point frame.
    const QRectF circle =
        QRectF(0, 0, side, side).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    painter.setPen(QPen(Theme::hairline(), lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    // Qt's angles count anticlockwise from three o'clock in sixteenths of a degree: start at the top, run clockwise.
    painter.setPen(QPen(arcColor(), lineWidth, Qt::SolidLine, Qt::RoundCap));
    const int span = int(-fraction() * 360 * 16);
    if (span != 0) painter.drawArc(circle, 90 * 16, span);
    QFont font = Theme::weighted(Theme::caption(), QFont::DemiBold);
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(Theme::primary());
    painter.drawText(rect(), Qt::AlignCenter, QString::number(remaining_));
}

}  // namespace drovane
