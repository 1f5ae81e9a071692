#pragma once
// Every pair of text colour and surface that the program paints, and the menus the style draws for it, in the
// appearance of the moment: each pair is taken from the very functions the painting code calls (the theme's colours,
// the fills of the rows, pills, panels, menus and fields, the palette's selected text and placeholders), so a pair
// changed there is measured here. Every colour comes from the palette in force, so the table holds under whatever
// palette the desktop brings. A person must read each at 4.5:1 or more (3:1 would do only for text of 18 points, or 14
// points bold, and up; the program draws none so large on a fill). The theme's tests walk the table in both
// appearances. Main thread only.

#include <QColor>
#include <QString>
#include <vector>

namespace drovane::ReadableTexts {

struct Pair {
    QString where;   // "selected list row: second line on the accent fill"
    QColor ink;      // as drawn, possibly translucent: it is painted over the surface
    QColor surface;  // opaque: the fill as it shows over what lies under it
    double least = 4.5;
};

// The pairs in the current appearance.
std::vector<Pair> all();

}  // namespace drovane::ReadableTexts
