/*
 * Turns left-button gestures into window actions. A press only records where it happened, and the
 * first move past moveThreshold hands the move to the window manager. A double-click toggles
 * maximised. pressedAt_ is the shared state: a press sets it, and the move, a release or a
 * double-click clears it, so one press starts at most one move.
 */
#include "UI/Glass/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>
#include <cmath>

namespace drovane {

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    lastMoveStarted_ = false;
    pressedAt_ = event->globalPosition();
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    const QPointF travel = event->globalPosition() - *pressedAt_;
    // Travel is measured on the larger axis: (2, 2) stays below the threshold, while (3, 0) starts
    // the move.
    if (std::max(std::abs(travel.x()), std::abs(travel.y())) < moveThreshold) return;
    pressedAt_.reset();
    if (QWindow* handle = window()->windowHandle()) lastMoveStarted_ = handle->startSystemMove();
    event->accept();
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The second press of a double-click never starts a move; a third click is an ordinary press again.
    pressedAt_.reset();
    QWidget* top = window();
    if (top->isMaximized()) {
        top->showNormal();
    } else {
        top->showMaximized();
    }
    event->accept();
}

}  // namespace drovane
