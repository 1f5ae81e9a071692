/*
 * Draws a look as a tile: the widget keeps an icon name, a colour name and a side, and its paint
 * event hands them to the static paintLook, which other controls also call to draw the same tile
 * on their own face.
 */
#include "UI/Look/LookTile.h"

#include <QPainter>
#include <cmath>

#include "UI/Categories/CategoryStyle.h"
#include "UI/Look/StaticGlyph.h"
#include "UI/Theme/Theme.h"

namespace drovane {

LookTile::LookTile(const QString& iconName, const QString& colorName, double size, QWidget* parent)
    : QWidget(parent), iconName_(iconName), colorName_(colorName), size_(size) {
    // The widget side rounds up, so a size of 22.5 gives 23 and the painted square is never
    // clipped.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
}

void LookTile::setLook(const QString& iconName, const QString& colorName) {
    iconName_ = iconName;
    colorName_ = colorName;
    update();
}

double LookTile::cornerRadius() const { return size_ * Theme::tileCornerFraction; }

// A plain icon on a 22-point tile gets 22 × 0.54 = 11.88 points before Theme::roundedPoints rounds
// it.
int LookTile::glyphSize(const QString& iconName, double size) {
    return Theme::roundedPoints(size * (CategoryStyle::brandGlyph(iconName) ? 0.74 : 0.54));
}

void LookTile::paintBackground(QPainter& painter, const QRectF& rect, const QString& colorName) {
    Theme::paintTile(painter, rect, CategoryStyle::color(colorName));
}

void LookTile::paintLook(QPainter& painter, const QRectF& square, const QString& iconName, const QString& colorName) {
    // The background goes first so the white glyph lies over it; the glyph size follows the
    // square's width, so `square` is expected to be square.
    paintBackground(painter, square, colorName);
    StaticGlyph::paint(painter, iconName, square, glyphSize(iconName, square.width()), Qt::white);
}

void LookTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintLook(painter, QRectF(0, 0, size_, size_), iconName_, colorName_);
}

}  // namespace drovane
