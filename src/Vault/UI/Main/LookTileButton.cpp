/*
 * Paints a look tile filling a square button of `size` points, then draws the focus ring along the
 * tile's continuous rounded outline. The widget's fixed size is `size` rounded up to whole pixels,
 * so the tile always fits inside it.
 */
#include "UI/Main/LookTileButton.h"

#include <QPainter>
#include <cmath>

#include "UI/Look/LookTile.h"
#include "UI/Theme/Theme.h"

namespace drovane {

LookTileButton::LookTileButton(const QString& iconName, const QString& colorName, double size, QWidget* parent)
    : AnimatedButton(parent), iconName_(iconName), colorName_(colorName), size_(size) {
    setFixedSize(sizeHint());
}

QSize LookTileButton::sizeHint() const {
    // Rounding up makes, for example, a size of 28.5 give a 29 by 29 widget.
    const int side = int(std::ceil(size_));
    return {side, side};
}

void LookTileButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF square(0, 0, size_, size_);
    LookTile::paintLook(painter, square, iconName_, colorName_);
    // The ring's corner radius scales with the size through Theme::tileCornerFraction.
    paintFocusRing(painter, Theme::continuousRoundedRect(square, size_ * Theme::tileCornerFraction));
}

}  // namespace drovane
