/*
 * Implements the shared pill: per-kind colours interpolated by hover level, a press scale and
 * disabled fade, a size from the subclass's labelWidth plus padding, a capsule-shaped hit area,
 * and a paint pass that draws fill and border and then hands the padded rect to the subclass's
 * paintLabel.
 */
#include "UI/Buttons/PillButtonStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "UI/Theme/Theme.h"

namespace drovane {

PillButtonStyle::PillButtonStyle(PillKind kind, bool compact, QWidget* parent)
    : AnimatedButton(parent), kind_(kind), compact_(compact) {
    // Fixed both ways by default; setStretches relaxes only the horizontal policy.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont PillButtonStyle::labelFont() const {
    return Theme::weighted(compact_ ? Theme::caption() : Theme::body(), QFont::Medium);
}

QColor PillButtonStyle::labelColor(PillKind kind, double hover) {
    switch (kind) {
        case PillKind::primary:
            return Theme::accentSolid().text;
        case PillKind::secondary:
            return Theme::primary();
        case PillKind::danger:
            // Red on its own red tint: a deeper (or, dark, lighter) red where the tint under the pointer needs it.
            return Theme::textTint(Theme::red(), {Theme::paintedOver(fillColor(kind, hover), Theme::canvas()),
                                                  Theme::paintedOver(fillColor(kind, hover), Theme::card())});
        case PillKind::ghost:
            // Ghost text moves from the secondary to the primary text colour as hover rises from 0
            // to 1.
            return Theme::mix(Theme::secondary(), Theme::primary(), hover);
    }
    return Theme::primary();
}

QColor PillButtonStyle::fillColor(PillKind kind, double h) {
    switch (kind) {
        case PillKind::primary: {
            // Moved away from its label's colour rather than faded under the pointer: the label keeps reading on it.
            const Theme::SolidFill solid = Theme::accentSolid();
            // The fill moves toward whichever of black or white lies on the far side from the
            // label, reaching 12% of the way at full hover, so contrast grows rather than shrinks.
            const QColor away = solid.text.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
            return Theme::mix(solid.fill, away, 0.12 * h);
        }
        case PillKind::secondary:
            // Opacity rises linearly from 0.06 at rest to 0.10 under the pointer; at hover 0.5 it
            // is 0.08.
            return Theme::withOpacity(Theme::primary(), 0.06 + (0.10 - 0.06) * h);
        case PillKind::danger:
            // Danger's red runs from 10% opacity at rest to 18% under the pointer.
            return Theme::withOpacity(Theme::red(), 0.10 + (0.18 - 0.10) * h);
        case PillKind::ghost:
            // Ghost is fully transparent at rest and reaches 7% only under the pointer.
            return Theme::withOpacity(Theme::primary(), 0.07 * h);
    }
    return Qt::transparent;
}

QColor PillButtonStyle::borderColor() const {
    return kind_ == PillKind::secondary ? Theme::hairline() : QColor(Qt::transparent);
}

// Shrinks linearly with the press level: 1.0 released, 0.98 halfway, 0.96 fully pressed.
double PillButtonStyle::scale() const { return 1.0 + (0.96 - 1.0) * pressLevel(); }
double PillButtonStyle::opacity() const { return isEnabled() ? 1.0 : 0.45; }

QSize PillButtonStyle::sizeHint() const {
    // The label width is rounded up before padding is added; a 95.3-point label in a regular pill
    // gives 96 + 28 = 124 by 30.
    return QSize(static_cast<int>(std::ceil(labelWidth())) + 2 * horizontalPadding(), pillHeight());
}

// The minimum equals the preferred size here; Dropdown overrides it so its title can shrink.
QSize PillButtonStyle::minimumSizeHint() const { return sizeHint(); }

void PillButtonStyle::setStretches(bool stretches) {
    stretches_ = stretches;
    setSizePolicy(stretches ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    labelChanged();
}

void PillButtonStyle::labelChanged() {
    // updateGeometry comes first so the layout asks again for the hints set below.
    updateGeometry();
    if (stretches_) {
        setMinimumSize(minimumSizeHint());  // a dropdown's title may still be cut short
        setMaximumSize(QWIDGETSIZE_MAX, pillHeight());
    } else {
        // Pills that do not stretch are pinned to the size hint in both directions.
        setFixedSize(sizeHint());
    }
    update();
}

bool PillButtonStyle::hitButton(const QPoint& pos) const {
    // Presses count only inside the capsule, so the corners outside the rounded ends do not
    // trigger the button.
    const double r = height() / 2.0;
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), r, r);
    return capsule.contains(QPointF(pos));
}

void PillButtonStyle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity());
    const QPointF centre = QRectF(rect()).center();
    // Scales about the centre (move the origin there, scale, move back), so a press shrinks the
    // pill toward its middle.
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);

    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, fillColor());
    // Every kind has the 1-point border; only secondary's is visible.
    painter.setPen(QPen(borderColor(), 1));
    // The stroke is inset half a point, and its radius with it, so the 1-point line lies wholly
    // inside the bounds.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const double pad = horizontalPadding();
    // Only horizontal padding is removed; vertical centring is left to paintLabel.
    paintLabel(painter, bounds.adjusted(pad, 0, -pad, 0), labelColor());
    // The focus ring follows the same capsule path and is drawn last, over the label.
    paintFocusRing(painter, capsule);
}

}  // namespace drovane
