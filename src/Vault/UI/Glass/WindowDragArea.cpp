#include "UI/Glass/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

namespace drovane {

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    // Single presses and third clicks move the window (Qt reports the second click as a double-click).
    lastMoveStarted_ = false;
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (QWindow* handle = window()->windowHandle()) lastMoveStarted_ = handle->startSystemMove();
    event->accept();
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    QWidget* top = window();
    if (top->isMaximized()) {
        top->showNormal();
    } else {
        top->showMaximized();
    }
    event->accept();
}

}  // namespace drovane
