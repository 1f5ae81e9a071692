#include "UI/Theme/IconTile.h"

#include <QPainter>
#include <cmath>

#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {

IconTile::IconTile(ItemType type, double size, QWidget* parent) : QWidget(parent), type_(type), size_(size) {
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
}

int IconTile::glyphSize() const { return Theme::roundedPoints(size_ * 0.58); }

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, size_, size_);
    const QColor colour = Theme::accent(type_);
    painter.fillPath(Theme::continuousRoundedRect(square, cornerRadius()), Theme::tileGradient(colour, square));
    IconFont::draw(painter, Theme::tileGlyph(type_), square, glyphSize(), Qt::white);
}

}  // namespace drovane
