#pragma once
// Hover that follows the pointer across a popup. While a popup (a context menu) holds the pointer, Qt sends the
// widget that opened it no Leave when the pointer moves off it, and none later either: the widget would stay
// hovered until the pointer came back. follow() watches the popup and, once it hides, gives the widget (and its
// ancestors) the Leave they missed when the pointer is no longer over them. Main thread only.

class QWidget;

namespace drovane::HoverAfterPopup {

// Watches `popup` until it first hides; `widget` may be gone by then.
void follow(QWidget* popup, QWidget* widget);

}  // namespace drovane::HoverAfterPopup
