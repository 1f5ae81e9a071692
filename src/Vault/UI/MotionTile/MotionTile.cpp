/*
 * Lays a MotionGlyph over a tile-sized widget that paints only the look tile's background, so the
 * glyph animates on top of the tile's colour; setLook swaps both glyph and colour and keeps the
 * glyph's pulse.
 */
#include "UI/MotionTile/MotionTile.h"

#include <QPainter>
#include <cmath>

#include "UI/Look/LookTile.h"
#include "UI/MotionTile/MotionGlyph.h"

namespace drovane {

MotionTile::MotionTile(const QString& iconName, const QString& colorName, double size, IconPulse* pulse, QWidget* parent)
    : QWidget(parent), colorName_(colorName), size_(size), glyphSize_(LookTile::glyphSize(iconName, size)) {
    // Rounded up so a fractional size still fits the painted square: a size of 40.5 gives a
    // 41-point widget.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    glyph_ = new MotionGlyph(iconName, glyphSize_, pulse, this);
    glyph_->setColor(Qt::white);
    // As large as the tile: the glyph centres itself exactly as a look tile's glyph.
    glyph_->setFixedSize(side, side);
}

QString MotionTile::iconName() const { return glyph_->iconName(); }

void MotionTile::setLook(const QString& iconName, const QString& colorName) {
    colorName_ = colorName;
    // The glyph size is worked out again because it depends on the icon name, for instance whether
    // it is a brand glyph.
    glyphSize_ = LookTile::glyphSize(iconName, size_);
    glyph_->setIconName(iconName, glyphSize_);
    update();
}

void MotionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LookTile::paintBackground(painter, QRectF(0, 0, size_, size_), colorName_);
}

}  // namespace drovane
