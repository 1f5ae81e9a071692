#pragma once
// Helpers for the application's widget tests.

#include <QImage>
#include <QPalette>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

#include "WaitUntil.h"

class QLabel;
class QWidget;

class QMenu;

namespace drovane::test {

// Sets a plain light or dark application palette (the appearance the theme follows).
void useAppearance(bool dark);
// That palette, without setting it.
QPalette appearancePalette(bool dark);

// Saves a picture of `widget` as renderings/<name>.png in the build tree, so a person can look at it; returns the
// picture. A widget not on screen is sized to its hint and shown off-screen first; one on screen keeps its size. A
// window cut to an outline (a mask) is transparent outside it.
QImage render(QWidget* widget, const QString& name);

// Paints `widget` (at its current size) onto a transparent image, without any window background.
QImage paintTransparent(QWidget* widget);

// Calls `make` once in the light and once in the dark appearance and saves each result as <name>-light.png and
// <name>-dark.png, the content 16 points inside a window-coloured margin. `check`, when given, then looks at each
// result: the content (still alive, laid out at its size hint) and the picture, with the content's rectangle in it.
// Restores the light appearance afterwards.
using RenderingCheck =
    std::function<void(QWidget* content, const QImage& picture, const QRect& contentArea, bool dark)>;
void renderBothAppearances(const QString& name, const std::function<QWidget*()>& make,
                           const RenderingCheck& check = {});

// Whether a label shows all of its text: laid out at the label's width (wrapped when the label wraps), the text
// fits inside the label's contents rectangle.
bool showsAllText(const QLabel* label);
// Expects every label inside `root` to show all of its text.
void expectEveryLabelShowsItsText(const QWidget* root);
// Whether the picture shows anything: false when every pixel has one and the same colour.
bool showsSomething(const QImage& image);
// The contrast ratio (1 to 21) of two opaque colours, as the accessibility guidelines define it.
double contrastRatio(const QColor& a, const QColor& b);
// The strongest contrast between any pixel of `area` in `image` and `background`: how well the ink drawn there
// (text, a glyph) stands out.
double strongestContrast(const QImage& image, const QRect& area, const QColor& background);
// `menu` open on screen with a chosen row: the row's fill (read beside its text) stands out from the canvas and its
// text reaches 4.5:1 on it, as the screen shows them. A picture of the menu is left as `picture`.png.
void expectChosenMenuRowReads(QMenu* menu, const QString& picture);

// The folder the renderings go to.
QString renderingsFolder();

// The tooltip the desktop shows now, if any.
QLabel* shownToolTip();

// Sends `widget` the pointer entering it at `at` (in its own coordinates), or leaving it.
void sendEnter(QWidget* widget, QPointF at = QPointF(2, 2));
void sendLeave(QWidget* widget);

// Runs `xdotool` with `arguments` (real pointer and key events through the X server) while processing this
// program's events, so the program reacts while the command is still under way. True when it ran and succeeded.
bool xdotool(const QStringList& arguments);

}  // namespace drovane::test
