/*
 * Keeps a mouse-transparent child sized to its parent and raised above the parent's other
 * children, then paints the optional corner fill and the outline over them.
 */
#include "UI/Theme/BorderOverlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "UI/Theme/Theme.h"

namespace drovane {

BorderOverlay::BorderOverlay(QWidget* parent, double radius, double width, std::function<QColor()> color,
                             std::function<QColor()> outside)
    : QWidget(parent), radius_(radius), width_(width), color_(std::move(color)), outside_(std::move(outside)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A resize resizes the overlay, and a child added later is answered by raising the overlay
    // again, so the new child never covers the border.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
}

bool BorderOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return false;
}

void BorderOverlay::paintEvent(QPaintEvent* event) {
    // Most repaints (a caret, a hovered row) fall inside the border and leave nothing for it to draw.
    if (Theme::clearOfOutline(event->rect(), QRectF(rect()), radius_, width_ + 1)) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (outside_) {
        QPainterPath corners;
        corners.addRect(QRectF(rect()));
        // The fill covers the parent's rectangle minus the rounded shape, which leaves only the
        // four corners.
        painter.fillPath(corners.subtracted(Theme::continuousRoundedRect(QRectF(rect()), radius_)), outside_());
    }
    QPen pen(color_(), width_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // A stroke is centred on its path, so insetting by half the width and shrinking the radius by
    // as much puts the line's outer edge on the widget's edge and keeps its curve concentric:
    // width 2 and radius 10 give a path inset 1 with radius 9.
    const double inset = width_ / 2;
    painter.drawPath(Theme::continuousRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_ - inset));
}

}  // namespace drovane
