/*
 * Scales the whole rendered widget about the centre of its bounding rectangle by drawing its
 * pixmap through a scaled painter; at scale 1 it draws the source directly.
 */
#include "UI/Theme/ScaleEffect.h"

#include <QPainter>

namespace drovane {

ScaleEffect::ScaleEffect(QObject* parent) : QGraphicsEffect(parent) {}

void ScaleEffect::setScale(double scale) {
    // An unchanged scale requests no repaint.
    if (scale == scale_) return;
    scale_ = scale;
    update();
}

void ScaleEffect::draw(QPainter* painter) {
    if (scale_ == 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    // With NoPad the pixmap keeps the source's own size, and the offset places it where the widget
    // itself would be drawn.
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

}  // namespace drovane
