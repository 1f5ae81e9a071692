/*
 * A square widget that ignores the mouse and redraws one brand glyph when its progress or colour
 * changes, evaluating the set LiveColor, or else the palette colour, at each paint.
 */
#include "UI/DrovaneGlyphs/DrovaneGlyphView.h"

#include <QPainter>
#include <cmath>

namespace drovane {

DrovaneGlyphView::DrovaneGlyphView(DrovaneGlyph glyph, double size, double progress, QWidget* parent)
    : QWidget(parent), glyph_(glyph), progress_(progress) {
    // Rounded up so a fractional size such as 20.5 gives a 21 x 21 widget rather than clipping the
    // glyph.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DrovaneGlyphView::setProgress(double progress) {
    progress_ = progress;
    update();
}

void DrovaneGlyphView::setColor(std::optional<LiveColor> color) {
    color_ = std::move(color);
    update();
}

void DrovaneGlyphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrovaneGlyphs::draw(painter, glyph_, std::min(width(), height()), progress_,
                        (color_ ? (*color_)() : palette().color(foregroundRole())));
}

}  // namespace drovane
