#include "UI/Buttons/IconButton.h"

#include <QPainter>

#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {

IconButton::IconButton(Codicon icon, const QString& help, PillKind kind, double diameter, QWidget* parent)
    : CircleButtonStyle(kind, diameter, parent), icon_(icon) {
    setHelp(help);
}

void IconButton::setIcon(Codicon icon) {
    icon_ = icon;
    update();
}

void IconButton::setHelp(const QString& help) {
    setToolTip(help);
    setAccessibleName(help);
}

void IconButton::setTint(std::optional<LiveColor> tint) {
    tint_ = std::move(tint);
    update();
}

int IconButton::glyphSize() const {
    if (glyphSize_) return *glyphSize_;
    // The eyes are drawn low and wide in their box: at half the diameter they read smaller than their neighbours.
    const bool eye = icon_ == Codicon::eye || icon_ == Codicon::eyeClosed;
    return Theme::roundedPoints(diameter() * (eye ? 2.0 / 3 : 0.5));
}

void IconButton::setGlyphSize(std::optional<int> size) {
    glyphSize_ = size;
    update();
}

void IconButton::paintContent(QPainter& painter, const QRectF& rect, const QColor& color) {
    IconFont::draw(painter, icon_, rect, glyphSize(), (tint_ ? (*tint_)() : color));
}

}  // namespace drovane
