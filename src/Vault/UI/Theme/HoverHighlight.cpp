#include "UI/Theme/HoverHighlight.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include "UI/Theme/Theme.h"

namespace drovane {

HoverHighlight* HoverHighlight::install(QWidget* target, double radius) { return new HoverHighlight(target, radius); }

HoverHighlight::HoverHighlight(QWidget* target, double radius) : QObject(target), target_(target), radius_(radius) {
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(Theme::hoverMilliseconds);
    animation_->setEasingCurve(Theme::easeOut());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        level_ = value.toDouble();
        target_->update();
    });
}

void HoverHighlight::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    animation_->stop();
    animation_->setStartValue(level_);
    animation_->setEndValue(hovering ? 1.0 : 0.0);
    animation_->start();
}

bool HoverHighlight::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    switch (event->type()) {
        case QEvent::Enter: setHovering(true); break;
        case QEvent::Leave: setHovering(false); break;
        case QEvent::Paint:
            if (level_ > 0) {
                // Painting here, inside the target's paint event, puts the highlight behind its own drawing.
                QPainter painter(target_);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.fillPath(Theme::continuousRoundedRect(QRectF(target_->rect()), radius_),
                                 Theme::withOpacity(Theme::hover(), level_));
            }
            break;
        default: break;
    }
    return false;
}

}  // namespace drovane
