#pragma once
// Room at the ends of a scroll area's vertical bar, for an area that runs into the rounded corners of the card it
// fills: the bar then runs between the corners, instead of its pill being cut by their curve and drawn over the
// card's outline. The room is kept by empty, click-through spacers above and below the bar (scroll-bar widgets, so
// the area lays them out with the bar). Applying it again to the same area changes nothing. Main thread only.

class QAbstractScrollArea;

namespace drovane::ScrollerRoom {

// Keeps the vertical bar `top` points below the area's top edge and `bottom` points above its bottom edge.
void keepEndsClear(QAbstractScrollArea* area, int top, int bottom);

}  // namespace drovane::ScrollerRoom
