#pragma once
// The mark at the leading edge of the menu's selected row and of the rail's selected item. Their fill, the primary
// colour at 0.1, is too faint to tell the selection apart from the column on its own (about 1.2:1), so a short bar
// of the desktop's highlight, at 3:1 or more against that fill under any palette, says which one is chosen.
// Main thread only.

#include <QColor>
#include <QRectF>
#include <vector>

class QPainter;

namespace drovane::SelectionMark {

inline constexpr double width = 3;
inline constexpr double height = 16;

// Each surface the menu column may lie on (its glass over the window's backdrop or canvas, the backdrop, the canvas,
// a card), bare and under the selected fill `fill` (translucent): the bar stands on the fill, beside its edge.
std::vector<QColor> surfacesUnder(const QColor& fill);
// The desktop's highlight, deepened or lightened as little as it needs to stand out from `surfacesUnder(fill)`.
QColor colour(const QColor& fill);
// Where the bar lies in a selected `row`: centred in the `room` points between the row's leading edge and its
// content, and on the row's height; mirrored when `rightToLeft`.
QRectF rect(const QRectF& row, double room, bool rightToLeft);
// Paints the bar for a row whose selected fill is `fill`.
void paint(QPainter& painter, const QRectF& row, double room, bool rightToLeft, const QColor& fill);

}  // namespace drovane::SelectionMark
