#pragma once
// The application's shared type sizes, surface and semantic colours, field labels and item-kind accents.
// Colours follow the light or dark appearance of the application palette at the moment they are asked for, so a
// widget that paints with them follows a palette change on its next repaint. Main thread only (fonts and colours
// are made on first use and shared).

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPainterPath>
#include <QPalette>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;

#include "Model/ItemType.h"
#include "UI/Icons/Codicon.h"

class QPainter;

namespace drovane::Theme {

// Fonts: the system font at fixed sizes in points (one point = one logical pixel).
const QFont& hero();      // 28, light
const QFont& title();     // 20, semibold
const QFont& headline();  // 13, semibold
const QFont& body();      // 13, regular
const QFont& caption();   // 11, regular
const QFont& label();     // 11, medium
// A copy of `font` at another weight.
QFont weighted(const QFont& font, QFont::Weight weight);

// True when the application palette is dark (its window colour is darker than mid-grey).
bool isDark();

// Surfaces.
QColor canvas();                 // the window background
QColor card();                   // the control background
QColor hairline();               // separator at opacity 0.6
QColor hover();                  // primary at opacity 0.05
QColor backdrop();               // behind the main window's blocks: the canvas with a touch of the text colour
QColor fieldFill(bool focused);  // a capsule field's own fill (the search field): primary at opacity 0.055, 0.08
// Every opaque surface text stands on, as shown: the canvas, a card, a hovered row of a card, the backdrop, and a
// capsule field's fill (resting and focused) over the canvas and over the backdrop.
std::vector<QColor> textSurfaces();

// Semantic colours of the current appearance, derived from the palette in force.
// Every text colour below reads at 4.7:1 or more on each of textSurfaces() (4.5:1 is the least a person needs; the
// smoothed edges of small text never show the whole colour), whatever text and window colours the desktop brings.
QColor primary();    // ordinary text, the palette's own
QColor secondary();  // secondary text: 80 per cent of primary (75 dark), more where a surface needs it
QColor tertiary();   // tertiary text and placeholders: 66 per cent (62 dark), more where a surface needs it; a
                     // step (1.25 times the contrast) below secondary text on every surface
QColor separator();
// The desktop's highlight colour as it brings it (ReadablePalette::desktopAccent).
QColor desktopAccent();
// The accent of rings, switches and marks: the desktop's highlight, deepened in the light appearance and lightened in
// the dark one as little as it needs to stand at 3.2:1 (3:1 is the least) against every surface of textSurfaces(),
// so a pale highlight (a light yellow) still shows a focus ring or an "on" switch.
QColor accentColor();
// `colour` deepened in the light appearance and lightened in the dark one as little as it needs to stand at 3.2:1
// against each opaque surface of `around`: a mark drawn on surfaces of its own (accentColor() is the desktop's
// highlight against textSurfaces()).
QColor markAgainst(const QColor& colour, const std::vector<QColor>& around);
// A solid fill under text (a selected row, a menu's chosen row, a primary button), with the text that reads on it at
// 4.5:1 or more. The fill stands at 3:1 or more against each opaque surface of `around` it is drawn on, so the
// selection shows, and is, of the first of these that does: `colour` deepened as little as white text needs with
// its secondary text a fainter white (85 per cent); deepened as little as white text needs with white secondary
// text too; or (a dark appearance too dark around the fill for either) lightened as little as it needs under black
// text and a fainter black.
struct SolidFill {
    QColor fill;
    QColor text;
    QColor secondaryText;
};
SolidFill solidFill(const QColor& colour, const std::vector<QColor>& around);
// The desktop's highlight (or `accent`) as such a fill against the canvas and the cards, where selections are drawn.
SolidFill accentSolid();
SolidFill accentSolid(const QColor& accent);
QColor accentFill();  // accentSolid().fill
// `colour` at the least opacity from `from` up at which it stands at 3.2:1 against every surface of textSurfaces():
// a control's resting state (a switch that is off) drawn in a share of a text colour.
QColor markOn(const QColor& colour, double from);
QColor red();
// A solid red under white text or a white glyph (a destructive button, a failure disc): the dark appearance's red
// is bright for text on the dark canvas, too bright to carry white.
QColor redFill();
QColor orange();  // warnings
// A solid orange under a white glyph (the tile of an item that cannot be read): the dark appearance's orange is bright
// for text on the dark canvas, too bright to carry white.
QColor orangeFill();
QColor green();   // confirmations
QColor yellow();  // favourites' stars (the system yellow)
QColor white();
// A colour of the look palette (an item kind's accent, a card's colour) as text: the same hue, deepened in the light
// appearance and lightened in the dark one as little as it needs to read at 5:1 on every surface of textSurfaces()
// and on the opaque surfaces `alsoOn`. The status colours (red, orange, green) are such tints of fixed shades.
QColor textTint(const QColor& colour, std::initializer_list<QColor> alsoOn = {});
// The kind's name under an item's title: its accent as text.
QColor kindText(ItemType type);
// `colour` (possibly translucent) painted over the opaque `background`: the opaque colour a person sees.
QColor paintedOver(const QColor& colour, const QColor& background);
// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);
// The one way the program puts its colours on a widget: `role` of the widget's palette, or its style sheet, is set
// to what the source gives now and set again at every change of the palette that reaches the widget (the
// application's palette switching between light and dark, a new desktop theme, a change of the style), so the colour
// comes from the palette in force (pass a theme colour as its function: &Theme::secondary). A later call for the same
// role, or for the style sheet, replaces the earlier one. A colour copied into a palette or a style sheet once would
// keep the appearance of that moment.
void setColor(QWidget* widget, QPalette::ColorRole role, std::function<QColor()> color);
void setStyleSheet(QWidget* widget, std::function<QString()> sheet);
// The text of `widget` (a label: its WindowText).
void setTextColor(QWidget* widget, std::function<QColor()> color);
// The colour `fraction` of the way from `from` to `to`, each component (alpha too) blended on its own.
QColor mix(const QColor& from, const QColor& to, double fraction);
// The contrast ratio (1 to 21) of two opaque colours, as the accessibility guidelines define it.
double contrastRatio(const QColor& a, const QColor& b);

// The display label of an item field key: the fixed labels, else the key with its first character upper-cased.
QString label(const QString& key);

// The accent colour of an item kind, taken from the look palette (CategoryStyle::palette; sRGB, opaque).
QColor accent(ItemType type);
// The tile glyph of an item kind.
Codicon tileGlyph(ItemType type);

// Tiles (item kinds, looks): a square with rounded corners of this fraction of its side, filled with a gentle
// top-to-bottom gradient of one colour.
inline constexpr double tileCornerFraction = 0.28;
// Paints a tile of `color` filling `square`, without a glyph: of tileFill(color), whose white glyph stands out.
void paintTile(QPainter& painter, const QRectF& square, const QColor& color);
// `color` deepened as little as it needs for a white glyph to stand at 3:1 against the lightest part of its tile (the
// top of the gradient): a bright look colour (orange, green) carries white at little more than 2:1.
QColor tileFill(const QColor& color);
// The lightest colour of the gradient paintTile fills a tile of `color` with: what its glyph must stand out from.
QColor tileTop(const QColor& color);

// A rounded rectangle with smooth (continuous-curvature) corners of radius `radius`.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// True when `area` lies wholly inside that shape of `rect`, at least `inset` away from its outline and clear of its
// corners: a repaint there needs neither the curves nor the outline (a caret blinking in a card, for one).
bool clearOfOutline(const QRect& area, const QRectF& rect, double radius, double inset);

// Rounds a length to whole points, halves away from zero.
int roundedPoints(double length);

// Animation timings shared by the controls.
inline constexpr int hoverMilliseconds = 120;
inline constexpr int pressMilliseconds = 80;
// The standard ease-out (0, 0, 0.58, 1) and ease-in-out (0.42, 0, 0.58, 1) timing curves.
QEasingCurve easeOut();
QEasingCurve easeInOut();

}  // namespace drovane::Theme
