#include "UI/Settings/SettingsTabButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {

namespace {
constexpr int padding = 6;   // around the glyph and label
constexpr int labelGap = 3;  // between glyph and label
constexpr int leastWidth = 64;
}  // namespace

SettingsTabButton::SettingsTabButton(const QString& label, Codicon icon, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setText(label);
    setCheckable(true);
    setFont(Theme::caption());
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
}

QSize SettingsTabButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = std::max(leastWidth, metrics.horizontalAdvance(text()) + 2 * padding);
    return {width, padding + glyphSize + labelGap + metrics.height() + padding};
}

void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (isChecked() || isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(shape, Theme::withOpacity(Theme::primary(), isChecked() ? 0.09 : 0.05));
    }
    const QColor ink = isChecked() ? Theme::accentColor() : Theme::primary();
    const QRectF glyph(0, padding, width(), glyphSize);
    IconFont::draw(painter, icon_, glyph, glyphSize, ink);
    const QFontMetrics metrics(font());
    const QRectF label(0, glyph.bottom() + labelGap, width(), metrics.height());
    painter.setFont(font());
    painter.setPen(isChecked() ? ink : Theme::secondary());
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, text());
}

}  // namespace drovane
