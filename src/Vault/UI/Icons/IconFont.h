#pragma once
// The Codicons font compiled into the application. register() makes it available under the family "codicon";
// the other functions are for painting code. Main thread only.

#include <QColor>
#include <QFont>
#include <QRectF>

#include "UI/Icons/Codicon.h"

class QPainter;

namespace drovane::IconFont {

// Loads the bundled font into the application's font database once. True when "codicon" is usable afterwards.
bool registerFont();

// Whether the family "codicon" is known to the font database.
bool available();

// The "codicon" font at a fixed pixel size (one point of the design is one logical pixel); never follows the
// desktop's text-size setting.
QFont font(double size);

// Draws one glyph of `size` centred in `rect` in `color`.
void draw(QPainter& painter, Codicon icon, const QRectF& rect, double size, const QColor& color);

// Draws `text` in `font` and `color` with its advance box (not its ink) centred in `rect`, as text layout centres;
// the painter's font and pen are left as they were.
void drawCentred(QPainter& painter, const QFont& font, const QString& text, const QRectF& rect, const QColor& color);

}  // namespace drovane::IconFont
