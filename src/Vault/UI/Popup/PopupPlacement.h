#pragma once
// Where a popup goes next to its anchor, as a pure function of the sizes involved. Screen coordinates with y
// growing downwards (Qt's): `below` opens 4 points under the anchor with left edges aligned (plus xOffset) and flips
// above when it would leave the visible area at the bottom; `above` opens 4 points over it; `beside` opens 8 points
// to its right with top edges level. The result is then kept 4 points inside the visible area, the top and right
// limits last, so a panel larger than the area keeps its top and right edges inside and overflows bottom or left.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace drovane {

enum class Placement { below = 0, above = 1, beside = 2 };

namespace PopupPlacement {

inline constexpr double verticalGap = 4;
inline constexpr double besideGap = 8;
inline constexpr double screenMargin = 4;

// The panel's top-left corner. `visible` is the available area of the anchor's screen; without one the first
// position is kept unclamped.
QPointF position(const QSizeF& size, const QRectF& anchor, double xOffset, Placement placement,
                 const std::optional<QRectF>& visible);

}  // namespace PopupPlacement
}  // namespace drovane
