#pragma once
// The application palette's selected text and placeholders, kept readable whatever palette the desktop brings:
// selected text (Highlight under HighlightedText, in active and inactive windows) is white on the accent as a fill
// (Theme::accentFill, as the menus' chosen row), and the placeholder of a field, often its only label, is the
// tertiary text colour; both read at 4.5:1 or more where the program draws them. Every change of the application
// palette is answered at once, within the change, and so is a change of the desktop's theme (a new accent, light or
// dark) while the program runs: the colours set here then give way to the theme's before they are applied again.
// The desktop's own highlight (desktopAccent) is what Theme::accentColor makes the accent of focus rings and switches;
// it is the one the desktop brought, never the fill that replaced it, so after any sequence of changes every colour
// derived from it is what a fresh start in the same palette gives. Main thread only.

#include <QColor>

namespace drovane::ReadablePalette {

// Applies the colours now and after every change of the application palette; later calls do nothing. Called once by
// the design system.
void install();

// The highlight colour of the desktop's palette, before it became a fill under white text.
QColor desktopAccent();

}  // namespace drovane::ReadablePalette
