/*
 * Fades a rounded hover background in and out behind a target widget by filtering the target's
 * events. Enter and Leave set the hover state, which starts a LevelAnimation towards 1 or 0. Each
 * animation step repaints the target, and each Paint event draws the background at the current
 * level before the target paints itself.
 */
#include "UI/Theme/HoverHighlight.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "UI/Theme/LevelAnimation.h"
#include "UI/Theme/Theme.h"

namespace drovane {

HoverHighlight* HoverHighlight::install(QWidget* target, double radius) { return new HoverHighlight(target, radius); }

HoverHighlight::HoverHighlight(QWidget* target, double radius) : QObject(target), target_(target), radius_(radius) {
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
    // Each step only asks for a repaint; the level is read back while painting.
    animation_ = new LevelAnimation(this, Theme::hoverMilliseconds, [this] { target_->update(); });
}

double HoverHighlight::level() const { return animation_->level(); }

void HoverHighlight::setHovering(bool hovering) {
    // Repeated Enter or Leave events leave a fade under way untouched.
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    animation_->animateTo(hovering ? 1.0 : 0.0);
}

bool HoverHighlight::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    switch (event->type()) {
        case QEvent::Enter:
            setHovering(true);
            break;
        case QEvent::Leave:
            setHovering(false);
            break;
        case QEvent::Paint:
            // At level 0 nothing is drawn.
            if (level() > 0) {
                // Painting here, inside the target's paint event, puts the highlight behind its own drawing.
                QPainter painter(target_);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.fillPath(Theme::continuousRoundedRect(QRectF(target_->rect()), radius_),
                                 Theme::withOpacity(Theme::hover(), level()));
            }
            break;
        default:
            break;
    }
    // No event is consumed, so the target still handles Enter, Leave and Paint itself.
    return false;
}

}  // namespace drovane
