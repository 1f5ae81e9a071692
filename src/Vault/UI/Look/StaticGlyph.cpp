/*
 * Draws one glyph for an icon name, either as a small widget or through the static paint that
 * tiles and pickers call on their own painters.
 */
#include "UI/Look/StaticGlyph.h"

#include <QPainter>
#include <cmath>

#include "UI/Categories/CategoryStyle.h"
#include "UI/DrovaneGlyphs/DrovaneGlyph.h"
#include "UI/Icons/IconFont.h"

namespace drovane {

StaticGlyph::StaticGlyph(const QString& iconName, double size, QWidget* parent)
    : QWidget(parent), iconName_(iconName), size_(size) {
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StaticGlyph::setIconName(const QString& iconName) {
    iconName_ = iconName;
    update();
}

void StaticGlyph::setColor(std::optional<LiveColor> color) {
    color_ = std::move(color);
    update();
}

void StaticGlyph::paint(QPainter& painter, const QString& iconName, const QRectF& rect, double size,
                        const QColor& color) {
    if (const auto brand = CategoryStyle::brandGlyph(iconName)) {
        // A brand glyph draws from its top-left corner, so the painter is moved to centre a size ×
        // size box in the rect, then restored so the caller's painter is unchanged.
        painter.save();
        painter.translate(rect.center() - QPointF(size / 2, size / 2));
        DrovaneGlyphs::draw(painter, *brand, size, 0, color);
        painter.restore();
        return;
    }
    IconFont::draw(painter, CategoryStyle::icon(iconName), rect, size, color);
}

void StaticGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A live colour is called at each paint, so a theme change shows on the next repaint.
    paint(painter, iconName_, QRectF(rect()), size_, (color_ ? (*color_)() : palette().color(foregroundRole())));
}

}  // namespace drovane
