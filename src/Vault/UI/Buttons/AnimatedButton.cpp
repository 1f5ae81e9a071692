/*
 * Drives the shared button behaviour from Qt events. Enter, leave and enabled changes feed
 * updateHovering, which starts the hover animation only when the effective hover state changes.
 * The pressed and released signals animate the press level. Both animations call update() as they
 * run, and paint code reads the levels back through hoverLevel() and pressLevel(). Focus changes
 * also repaint, so the ring appears or goes.
 */
#include "UI/Buttons/AnimatedButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include "UI/Theme/LevelAnimation.h"
#include "UI/Theme/Theme.h"

namespace drovane {

AnimatedButton::AnimatedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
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
    // The pointer's place is kept even while the button is disabled, so enabling it under the
    // pointer brings hover back without a new enter event.
    pointerInside_ = pointerInside;
    const bool hovering = pointerInside && isEnabled();
    if (hovering == hovering_) return;
    hovering_ = hovering;
    hoverAnimation_->animateTo(hovering ? 1 : 0);
}

void AnimatedButton::paintFocusRing(QPainter& painter, const QPainterPath& outline) const {
    if (hasFocus()) drawFocusRing(painter, outline);
}

void AnimatedButton::drawFocusRing(QPainter& painter, const QPainterPath& outline) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    // Strokes are centred on the outline; with the clip only their inner halves show.
    painter.setPen(QPen(Theme::canvas(), 2 * focusRingWidth + 2));
    painter.drawPath(outline);
    painter.setPen(QPen(Theme::accentColor(), 2 * focusRingWidth));
    painter.drawPath(outline);
    painter.restore();
}

void AnimatedButton::keyPressEvent(QKeyEvent* event) {
    // Space is the button's own (pressed on the key, clicked on its release); Return clicks at once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // An accepted key event is not passed on to the parent widget.
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void AnimatedButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void AnimatedButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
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
        // Hover is worked out again from the remembered pointer state. Disabling drops it to 0,
        // and enabling while the pointer is inside brings it back.
        updateHovering(pointerInside_);
    }
}

}  // namespace drovane
