#include "UI/Buttons/AnimatedButton.h"

#include <QEvent>

#include "UI/Theme/LevelAnimation.h"
#include "UI/Theme/Theme.h"

namespace drovane {

AnimatedButton::AnimatedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    hoverAnimation_ = new LevelAnimation(this, Theme::hoverMilliseconds, [this] { update(); });
    pressAnimation_ = new LevelAnimation(this, Theme::pressMilliseconds, [this] { update(); });
    connect(this, &QAbstractButton::pressed, this, [this] { pressAnimation_->animateTo(1); });
    connect(this, &QAbstractButton::released, this, [this] { pressAnimation_->animateTo(0); });
}

double AnimatedButton::hoverLevel() const { return hoverAnimation_->level(); }
double AnimatedButton::pressLevel() const { return pressAnimation_->level(); }

void AnimatedButton::updateHovering(bool pointerInside) {
    pointerInside_ = pointerInside;
    const bool hovering = pointerInside && isEnabled();
    if (hovering == hovering_) return;
    hovering_ = hovering;
    hoverAnimation_->animateTo(hovering ? 1 : 0);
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
