#pragma once
// The menus the style draws (a row's right-click menu, a rail tile's, a text field's, the tray's): their chosen row
// is filled with the accent as a fill under white text (Theme::accentFill) rather than the desktop's highlight,
// which is made for a thin selection and often too light to carry white text. Each menu takes the colours of the
// appearance of the moment whenever it opens. Main thread only.

#include <QColor>

namespace drovane::ReadableMenus {

// Watches the application for menus that open; later calls do nothing. Called once by the design system.
void install();

// The chosen row's fill and its text.
QColor highlight();
QColor highlightedText();

}  // namespace drovane::ReadableMenus
