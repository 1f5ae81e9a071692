/*
 * Turns a horizontal mouse drag on a strip laid over the gap into new list widths through the
 * binding; drag_ works out each width from the travel since the press, the current width and the
 * range.
 */
#include "UI/Main/SplitHandle.h"

#include <QMouseEvent>

namespace drovane {

SplitHandle::SplitHandle(Binding binding, QWidget* parent) : QWidget(parent), binding_(std::move(binding)) {
    setObjectName(QStringLiteral("splitHandle"));
    setCursor(Qt::SplitHCursor);
    setAccessibleName(QStringLiteral("Resize the list"));
    setFixedWidth(gapWidth + 2 * reach);
}

void SplitHandle::placeOverGap(int x, int top, int height) {
    // Centred over the gap and wider than it by reach on each side, so it is easier to grab.
    setGeometry(x - reach, top, gapWidth + 2 * reach, height);
    raise();
}

void SplitHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedAt_ = event->globalPosition();
    drag_.end();
}

void SplitHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return QWidget::mouseMoveEvent(event);
    // Measured on the screen: the handle itself moves with the list as it resizes.
    const QPointF travel = event->globalPosition() - *pressedAt_;
    if (const auto width = drag_.move(travel.x(), travel.y(), binding_.width(), binding_.range()))
        binding_.setWidth(*width);
}

void SplitHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    pressedAt_.reset();
    drag_.end();
}

}  // namespace drovane
