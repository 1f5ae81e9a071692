/*
 * Paints the footer's menu button by hand. It draws the application icon in its square, then the
 * status dot at the icon's lower corner as a disc of the canvas colour with a smaller disc of the
 * dot colour inside it, so the dot seems cut out of the icon. The focus ring follows the icon's
 * rounded tile rather than the widget's square.
 */
#include "UI/Main/FooterMenuButton.h"

#include <QPainter>

#include "UI/Icons/AppIcon.h"
#include "UI/Theme/Theme.h"

namespace drovane {

FooterMenuButton::FooterMenuButton(QWidget* parent) : AnimatedButton(parent) { setFixedSize(side, side); }

void FooterMenuButton::setDotColor(const QColor& color) {
    // An unchanged colour costs no repaint.
    if (color == dotColor_) return;
    dotColor_ = color;
    update();
}

QRectF FooterMenuButton::iconRect() { return QRectF(dotOffset, dotOffset, iconSize, iconSize); }

QRectF FooterMenuButton::dotRect() {
    // With the icon spanning 2 to 30 on each axis, the dot starts at 30 - 9 + 2 = 23 and ends at
    // 32, the widget's far edge.
    const QRectF icon = iconRect();
    return QRectF(icon.right() - dotSize + dotOffset, icon.bottom() - dotSize + dotOffset, dotSize, dotSize);
}

void FooterMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    AppIcon::icon().paint(&painter, iconRect().toRect());

    const QRectF dot = dotRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::canvas());
    painter.drawEllipse(dot);
    painter.setBrush(dotColor_);
    // The inner disc is dotRing smaller on every side, so a 9-point dot keeps a 5-point coloured
    // centre.
    painter.drawEllipse(dot.adjusted(dotRing, dotRing, -dotRing, -dotRing));
    paintFocusRing(painter, [&] {
        QPainterPath outline;
        outline.addRoundedRect(iconRect(), iconSize * Theme::tileCornerFraction, iconSize * Theme::tileCornerFraction);
        return outline;
    }());
}

}  // namespace drovane
