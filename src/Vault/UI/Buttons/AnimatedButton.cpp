#include "UI/Buttons/AnimatedButton.h"

#include <QEvent>
#include <QVariantAnimation>

#include "UI/Theme/Theme.h"

namespace drovane {

AnimatedButton::AnimatedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    hoverAnimation_ = new QVariantAnimation(this);
    hoverAnimation_->setDuration(Theme::hoverMilliseconds);
    hoverAnimation_->setEasingCurve(Theme::easeOut());
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverLevel_ = value.toDouble();
        update();
    });
    pressAnimation_ = new QVariantAnimation(this);
    pressAnimation_->setDuration(Theme::pressMilliseconds);
    pressAnimation_->setEasingCurve(Theme::easeOut());
    connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pressLevel_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animate(pressAnimation_, pressLevel_, 1); });
    connect(this, &QAbstractButton::released, this, [this] { animate(pressAnimation_, pressLevel_, 0); });
}

void AnimatedButton::animate(QVariantAnimation* animation, double from, double to) {
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

void AnimatedButton::updateHovering(bool pointerInside) {
    pointerInside_ = pointerInside;
    const bool hovering = pointerInside && isEnabled();
    if (hovering == hovering_) return;
    hovering_ = hovering;
    animate(hoverAnimation_, hoverLevel_, hovering ? 1 : 0);
}

void AnimatedButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    updateHovering(true);
}

void AnimatedButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    updateHovering(false);
}

void AnimatedButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        updateHovering(pointerInside_);
    }
}

}  // namespace drovane
