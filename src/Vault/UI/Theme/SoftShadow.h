#pragma once
// A soft shadow under a shape: the shape's silhouette in `color` (black unless given), blurred so that it fades out
// over about `radius` points on either side of its edge, moved by `offset` and drawn at `opacity`. Used where Qt has
// no shadow of its own to give: under cards, inside the margin that floating windows keep around their surface, and
// under the parts of the welcome splash's artwork.

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace drovane {

struct SoftShadow {
    double opacity = 0;  // of black where the shadow is full
    double radius = 0;   // blur radius, in points
    QPointF offset;
    QColor color{0, 0, 0};

    // The room the shadow needs outside its shape on every side, in whole points.
    int margin() const;
    // Paints the shadow of `shape` (in the painter's coordinates); the shape itself is not filled.
    void paint(QPainter& painter, const QPainterPath& shape) const;
};

}  // namespace drovane
