/*
 * A fixed-size widget that ignores the mouse and takes no focus, and paints one Codicon centred
 * through IconFont. It reads its colour at each paint from the set LiveColor or from the palette.
 */
#include "UI/Icons/Icon.h"

#include <QPainter>
#include <cmath>

#include "UI/Icons/IconFont.h"

namespace drovane {

Icon::Icon(Codicon icon, double size, QWidget* parent) : QWidget(parent), icon_(icon), size_(size) {
    // Rounded up, so a size of 13.5 gets a 14 x 14 widget while size_ keeps the fractional value
    // for the font.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Icon::setIcon(Codicon icon) {
    if (icon == icon_) return;
    icon_ = icon;
    update();
}

void Icon::setColor(std::optional<LiveColor> color) {
    color_ = std::move(color);
    update();
}

QSize Icon::sizeHint() const { return size(); }

void Icon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    IconFont::draw(painter, icon_, QRectF(rect()), size_, (color_ ? (*color_)() : palette().color(foregroundRole())));
}

}  // namespace drovane
