/*
 * Chooses the selection bar's colour and position. surfacesUnder lists five backgrounds, each bare
 * and then with the selected fill painted over it. colour passes that list and the desktop accent
 * to Theme::markAgainst. rect and paint place and draw a 3 × 16 pill beside the row's leading
 * edge.
 */
#include "UI/Main/SelectionMark.h"

#include <QPainter>

#include "UI/Glass/GlassSurface.h"
#include "UI/Theme/Theme.h"

namespace drovane::SelectionMark {

std::vector<QColor> surfacesUnder(const QColor& fill) {
    const QColor backdrop = Theme::paintedOver(Theme::backdrop(), Theme::canvas());
    const QColor glass = GlassSurface::materialColor();
    std::vector<QColor> surfaces;
    for (const QColor& under : {Theme::paintedOver(glass, backdrop), Theme::paintedOver(glass, Theme::canvas()),
                                backdrop, Theme::canvas(), Theme::card()}) {
        surfaces.push_back(under);
        // Each surface is followed by the fill painted over it, giving ten colours in all.
        surfaces.push_back(Theme::paintedOver(fill, under));
    }
    return surfaces;
}

QColor colour(const QColor& fill) { return Theme::markAgainst(Theme::desktopAccent(), surfacesUnder(fill)); }

QRectF rect(const QRectF& row, double room, bool rightToLeft) {
    // Centres the bar in `room`. For example, a room of 6 gives an inset of 1.5; right to left,
    // the inset is measured from the right edge.
    const double inset = (room - width) / 2;
    const double x = rightToLeft ? row.right() - inset - width : row.left() + inset;
    return {x, row.center().y() - height / 2, width, height};
}

void paint(QPainter& painter, const QRectF& row, double room, bool rightToLeft, const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(fill));
    // A corner radius of half the width rounds both ends fully.
    painter.drawRoundedRect(rect(row, room, rightToLeft), width / 2, width / 2);
    painter.restore();
}

}  // namespace drovane::SelectionMark
