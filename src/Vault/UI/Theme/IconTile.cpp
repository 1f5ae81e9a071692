/*
 * Paints an item kind's tile: the kind's accent filling a square of `size` points, with the kind's
 * glyph in white, in a widget fixed to that size rounded up.
 */
#include "UI/Theme/IconTile.h"

#include <QPainter>
#include <cmath>

#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {

IconTile::IconTile(ItemType type, double size, QWidget* parent) : QWidget(parent), type_(type), size_(size) {
    // Rounded up so that a fractional size, say 27.5, gets a 28-pixel widget that holds the whole
    // square.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
}

double IconTile::cornerRadius() const { return size_ * Theme::tileCornerFraction; }

int IconTile::glyphSize() const { return Theme::roundedPoints(size_ * 0.58); }

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, size_, size_);
    Theme::paintTile(painter, square, Theme::accent(type_));
    IconFont::draw(painter, Theme::tileGlyph(type_), square, glyphSize(), Qt::white);
}

}  // namespace drovane
