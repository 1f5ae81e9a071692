/*
 * Cuts a window to an outline's filled polygon, or clears the cut when composited; each branch
 * compares first, so calls with an unchanged shape change nothing.
 */
#include "UI/Theme/WindowShape.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace drovane::WindowShape {

void fit(QWidget* window, const QPainterPath& outline, bool composited) {
    if (composited) {
        if (!window->mask().isEmpty()) window->clearMask();
        return;
    }
    const QRegion region(outline.toFillPolygon().toPolygon(), Qt::WindingFill);
    if (window->mask() != region) window->setMask(region);
}

}  // namespace drovane::WindowShape
