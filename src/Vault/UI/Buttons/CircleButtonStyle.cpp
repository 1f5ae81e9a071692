/*
 * Paints a round AnimatedButton. Its fill and foreground colours come from its PillKind, blended
 * by the hover level. The whole drawing is scaled about the centre by the press level and faded
 * when disabled. The subclass's paintContent draws inside the circle before the focus ring goes on
 * top. A click counts only inside the circle, not in the square's corners.
 */
#include "UI/Buttons/CircleButtonStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "UI/Theme/Theme.h"

namespace drovane {

CircleButtonStyle::CircleButtonStyle(PillKind kind, double diameter, QWidget* parent)
    : AnimatedButton(parent), kind_(kind), diameter_(diameter) {
    // The widget is a square rounded up to whole pixels, while the circle keeps the exact
    // diameter. A diameter of 27.5 gives a 28 by 28 widget.
    const int side = static_cast<int>(std::ceil(diameter));
    setFixedSize(side, side);
}

QColor CircleButtonStyle::foregroundColor() const {
    if (kind_ == PillKind::danger) return Theme::red();
    return Theme::mix(Theme::secondary(), Theme::primary(), hoverLevel());
}

QColor CircleButtonStyle::fillColor() const {
    const double h = hoverLevel();
    switch (kind_) {
        case PillKind::secondary:
            return Theme::withOpacity(Theme::primary(), 0.06 + 0.04 * h);
        case PillKind::danger:
            return Theme::withOpacity(Theme::red(), 0.10 + 0.08 * h);
        case PillKind::primary:
        case PillKind::ghost:
            // Primary and ghost have no fill at rest and reach 8% of the primary colour at full
            // hover.
            return Theme::withOpacity(Theme::primary(), 0.08 * h);
    }
    return Qt::transparent;
}

// Press level 0 gives 1.0, level 1 gives 0.92, and level 0.5 gives 0.96.
double CircleButtonStyle::scale() const { return 1.0 + (0.92 - 1.0) * pressLevel(); }
double CircleButtonStyle::opacity() const { return isEnabled() ? 1.0 : 0.4; }

QSize CircleButtonStyle::sizeHint() const { return size(); }

bool CircleButtonStyle::hitButton(const QPoint& pos) const {
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, diameter_, diameter_));
    return circle.contains(QPointF(pos));
}

void CircleButtonStyle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity());
    const QRectF circle(0, 0, diameter_, diameter_);
    const QPointF centre = circle.center();
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(circle);
    paintContent(painter, circle, foregroundColor());
    QPainterPath outline;
    outline.addEllipse(circle);
    paintFocusRing(painter, outline);
}

}  // namespace drovane
