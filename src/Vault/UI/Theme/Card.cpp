/*
 * For an interactive card a LevelAnimation moves a hotness level towards 1 on enter and towards 0
 * on leave, and every part of the look (border colour, shadow, scale) is mixed linearly from its
 * resting to its hot value at that level. Each animation step only asks the graphics effect to
 * update. The effect draws the mixed shadow and the card scaled about its centre, while paintEvent
 * draws the fill and border beneath the content.
 */
#include "UI/Theme/Card.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QVBoxLayout>

#include "UI/Theme/LevelAnimation.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// Linear interpolation: t = 0 gives `from`, t = 1 gives `to`.
double mix(double from, double to, double t) { return from + (to - from) * t; }

// Mixes each channel, alpha included; at t = 0.5 between alpha 0 and 1 the result has alpha 0.5.
QColor mix(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(float(mix(from.redF(), to.redF(), t)), float(mix(from.greenF(), to.greenF(), t)),
                            float(mix(from.blueF(), to.blueF(), t)), float(mix(from.alphaF(), to.alphaF(), t)));
}

// Draws the card's shadow under it and, while it is scaled, the card itself scaled about its centre: a widget cannot
// scale its children, but the picture of the card and its content can be.
class HotCardEffect : public QGraphicsEffect {
  public:
    explicit HotCardEffect(Card* card) : QGraphicsEffect(card), card_(card) {}

    QRectF boundingRectFor(const QRectF& rect) const override {
        // Room for the hot shadow and the hot scale, so that the area never changes while the card animates.
        const double grow =
            Card::hotShadow.margin() + (Card::hotScale - 1) / 2 * std::max(rect.width(), rect.height()) + 1;
        return rect.adjusted(-grow, -grow, grow, grow);
    }

  protected:
    void draw(QPainter* painter) override {
        // The card's own rectangle in its coordinates, around which the shadow and scale are
        // taken.
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const double scale = card_->scale();
        painter->save();
        const QPointF centre = bounds.center();
        // Translating to the centre, scaling and translating back scales about the centre instead
        // of the top-left.
        painter->translate(centre);
        painter->scale(scale, scale);
        painter->translate(-centre);
        card_->shadow().paint(*painter, Theme::continuousRoundedRect(bounds, Card::cornerRadius));
        // At rest the card is drawn straight, with the transform restored, sparing the off-screen
        // picture.
        if (scale == 1) {
            painter->restore();
            drawSource(painter);
            return;
        }
        QPoint offset;
        // NoPad gives a picture of the card alone, and `offset` places it; smooth transformation
        // softens the scaled picture.
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

  private:
    const Card* card_;
};

}  // namespace

Card::Card(double padding, std::optional<QColor> accent, bool interactive, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content), accent_(accent), interactive_(interactive) {
    auto* layout = new QVBoxLayout(this);
    // The padding is rounded to whole points for the layout margins.
    const int margin = Theme::roundedPoints(padding);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    if (content) layout->addWidget(content);
    setAttribute(Qt::WA_Hover);
    if (interactive) setCursor(Qt::PointingHandCursor);

    effect_ = new HotCardEffect(this);
    setGraphicsEffect(effect_);
    animation_ = new LevelAnimation(this, hotMilliseconds, [this] { applyHotness(); });
    // Draws the resting look before any hover.
    applyHotness();
}

double Card::hotness() const { return animation_->level(); }

QColor Card::borderColor() const {
    const QColor hot = Theme::withOpacity(accent_.value_or(Theme::accentColor()), 0.45);
    const double h = hotness();
    // The two ends are returned exactly rather than mixed; the hot colour is the card's accent or,
    // without one, the theme's accent.
    return h <= 0 ? Theme::hairline() : h >= 1 ? hot : mix(Theme::hairline(), hot, h);
}
double Card::shadowOpacity() const { return mix(restingShadow.opacity, hotShadow.opacity, hotness()); }
double Card::shadowRadius() const { return mix(restingShadow.radius, hotShadow.radius, hotness()); }
double Card::shadowOffsetY() const { return mix(restingShadow.offset.y(), hotShadow.offset.y(), hotness()); }
SoftShadow Card::shadow() const { return {shadowOpacity(), shadowRadius(), {0, shadowOffsetY()}}; }
// Halfway through the animation this gives 1.005.
double Card::scale() const { return mix(1, hotScale, hotness()); }

void Card::applyHotness() { effect_->update(); }

void Card::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    // Every card tracks hovering_ for isHovering, but only an interactive one animates its look.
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
    // The border path is inset half a point with a radius half a point smaller, so the 1-point
    // line lies wholly inside the filled shape.
    painter.drawPath(Theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
}

}  // namespace drovane
