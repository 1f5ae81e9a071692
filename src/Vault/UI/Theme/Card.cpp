#include "UI/Theme/Card.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QVBoxLayout>

#include "UI/Theme/LevelAnimation.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

double mix(double from, double to, double t) { return from + (to - from) * t; }

QColor mix(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(float(mix(from.redF(), to.redF(), t)), float(mix(from.greenF(), to.greenF(), t)),
                            float(mix(from.blueF(), to.blueF(), t)), float(mix(from.alphaF(), to.alphaF(), t)));
}

}  // namespace

Card::Card(double padding, std::optional<QColor> accent, bool interactive, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content), accent_(accent), interactive_(interactive) {
    auto* layout = new QVBoxLayout(this);
    const int margin = Theme::roundedPoints(padding);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    if (content) layout->addWidget(content);
    setAttribute(Qt::WA_Hover);
    if (interactive) setCursor(Qt::PointingHandCursor);

    shadow_ = new QGraphicsDropShadowEffect(this);
    setGraphicsEffect(shadow_);
    animation_ = new LevelAnimation(this, hotMilliseconds, [this] { applyHotness(); });
    applyHotness();
}

double Card::hotness() const { return animation_->level(); }

QColor Card::borderColor() const {
    const QColor hot = Theme::withOpacity(accent_.value_or(Theme::accentColor()), 0.45);
    const double h = hotness();
    return h <= 0 ? Theme::hairline() : h >= 1 ? hot : mix(Theme::hairline(), hot, h);
}
double Card::shadowOpacity() const { return mix(0.03, 0.1, hotness()); }
double Card::shadowRadius() const { return mix(2, 12, hotness()); }
double Card::shadowOffsetY() const { return mix(1, 4, hotness()); }

void Card::applyHotness() {
    shadow_->setColor(QColor::fromRgbF(0, 0, 0, float(shadowOpacity())));
    // Qt's blur radius spans the whole fade, about twice the radius of the design's soft shadow.
    shadow_->setBlurRadius(shadowRadius() * 2);
    shadow_->setOffset(0, shadowOffsetY());
    update();
}

void Card::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    if (!interactive_) return;
    animation_->animateTo(hovering ? 1.0 : 0.0);
}

void Card::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void Card::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Theme::continuousRoundedRect(QRectF(rect()), cornerRadius);
    painter.fillPath(shape, Theme::card());
    // A 1-point border inside the shape.
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(Theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
}

}  // namespace drovane
