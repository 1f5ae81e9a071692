#include "UI/Popup/PopupPlacement.h"

#include <algorithm>

namespace drovane::PopupPlacement {

QPointF position(const QSizeF& size, const QRectF& anchor, double xOffset, Placement placement,
                 const std::optional<QRectF>& visible) {
    const double w = size.width(), h = size.height();
    double x = anchor.left() + xOffset;
    double y = 0;
    switch (placement) {
        case Placement::below: y = anchor.bottom() + verticalGap; break;
        case Placement::above: y = anchor.top() - verticalGap - h; break;
        case Placement::beside:
            x = anchor.right() + besideGap;
            y = anchor.top();
            break;
    }
    if (!visible) return {x, y};
    const QRectF& v = *visible;
    if (placement == Placement::below && y + h > v.bottom()) y = anchor.top() - verticalGap - h;
    // Bottom and left limits first; the top and right limits win when the panel is larger than the area.
    y = std::min(y, v.bottom() - screenMargin - h);
    y = std::max(y, v.top() + screenMargin);
    x = std::max(x, v.left() + screenMargin);
    x = std::min(x, v.right() - w - screenMargin);
    return {x, y};
}

}  // namespace drovane::PopupPlacement
