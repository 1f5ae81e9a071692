/*
 * Implements a frameless, translucent window whose inner card is inset by the shadow margin when
 * composited and fills the whole window otherwise. setComposited sets the layout margins, refits
 * the window shape and repaints. placeCard and cardGeometry convert between the card's screen
 * rectangle and the window's by that same margin, so they agree only after the composited choice
 * is made. Every resize refits the shape to the card's rounded outline. Painting clears the window
 * and then draws either the shadow with the fill as given, or an opaque fill with a thin outline.
 */
#include "UI/Theme/FloatingCard.h"

#include <QPainter>
#include <QVBoxLayout>

#include "UI/Theme/Theme.h"
#include "UI/Theme/WindowShape.h"

namespace drovane {

FloatingCard::FloatingCard(Qt::WindowFlags flags, double cornerRadius, SoftShadow shadow, QWidget* parent)
    : QWidget(parent, flags | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      radius_(cornerRadius),
      shadow_(shadow) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    surface_ = new QWidget(this);
    layout->addWidget(surface_);
    // This call runs with composited_ already true, so it applies the shadow margin and the first
    // shape; a later call with false removes the margin.
    setComposited(true);
}

int FloatingCard::shadowMargin() const { return composited_ ? shadow_.margin() : 0; }

void FloatingCard::setComposited(bool composited) {
    composited_ = composited;
    const int margin = shadowMargin();
    layout()->setContentsMargins(margin, margin, margin, margin);
    updateShape();
    update();
}

void FloatingCard::placeCard(const QRect& card) {
    const int margin = shadowMargin();
    // Example: with a margin of 24, a card at (100,100) sized 300x200 gives a window at (76,76)
    // sized 348x248.
    setGeometry(card.adjusted(-margin, -margin, margin, margin));
}

QRect FloatingCard::cardGeometry() const {
    const int margin = shadowMargin();
    return geometry().adjusted(margin, margin, -margin, -margin);
}

QRectF FloatingCard::cardRect() const {
    const int margin = shadowMargin();
    return QRectF(rect().adjusted(margin, margin, -margin, -margin));
}

void FloatingCard::updateShape() {
    // The composited flag is passed along with the card's rounded outline.
    WindowShape::fit(this, Theme::continuousRoundedRect(cardRect(), radius_), composited_);
}

void FloatingCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateShape();
}

void FloatingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the window's pixels with transparent ones, so nothing from an earlier
    // frame shows through the translucent background.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF card = cardRect();
    if (composited_) {
        const QPainterPath shape = Theme::continuousRoundedRect(card, radius_);
        shadow_.paint(painter, shape);
        painter.fillPath(shape, surfaceColor());
        return;
    }
    // Every pixel the cut leaves is painted opaque: a partly covered corner pixel would otherwise show black.
    QColor fill = surfaceColor();
    fill.setAlpha(255);
    painter.fillRect(rect(), fill);
    painter.setPen(QPen(Theme::withOpacity(Theme::primary(), outlineOpacity), 1));
    // Inset by half a pixel so the 1-pixel pen lies wholly inside the card instead of half outside
    // it; the radius shrinks by the same half pixel to stay concentric.
    painter.drawPath(Theme::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius_ - 0.5));
}

}  // namespace drovane
