/*
 * Keeps a scroll area's vertical bar clear of its ends by adding spacers above and below it as
 * scroll-bar widgets; a property on the area marks it once done.
 */
#include "UI/Scrollers/ScrollerRoom.h"

#include <QAbstractScrollArea>
#include <QWidget>

namespace drovane::ScrollerRoom {
namespace {

const char* const keptProperty = "drovaneScrollerRoom";

QWidget* spacer(int height) {
    auto* room = new QWidget;
    room->setFixedHeight(height);
    // Clicks pass through the spacer to what lies under it.
    room->setAttribute(Qt::WA_TransparentForMouseEvents);
    return room;
}

}  // namespace

void keepEndsClear(QAbstractScrollArea* area, int top, int bottom) {
    // The mark makes a second call return at once, so spacers never pile up.
    if (!area || area->property(keptProperty).toBool()) return;
    area->setProperty(keptProperty, true);
    if (top > 0) area->addScrollBarWidget(spacer(top), Qt::AlignTop);
    if (bottom > 0) area->addScrollBarWidget(spacer(bottom), Qt::AlignBottom);
}

}  // namespace drovane::ScrollerRoom
