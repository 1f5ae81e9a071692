/*
 * Sizes and paints a plain pill's label: a glyph at the left edge, then the one-line title after a
 * 6-point gap, with labelWidth adding up exactly what paintLabel draws.
 */
#include "UI/Buttons/PillButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include "UI/Icons/IconFont.h"

namespace drovane {

PillButton::PillButton(const QString& title, Codicon icon, PillKind kind, bool compact, QWidget* parent)
    : PillButtonStyle(kind, compact, parent), icon_(icon) {
    setTitle(title);
}

void PillButton::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
    // Re-fits the pill to the new title; setIcon does not need this because the glyph's width
    // depends only on compactness, not on which icon it is.
    labelChanged();
}

void PillButton::setIcon(Codicon icon) {
    // An unchanged icon causes no repaint.
    if (icon == icon_) return;
    icon_ = icon;
    update();
}

double PillButton::labelWidth() const {
    return glyphSize() + spacing + QFontMetricsF(labelFont()).horizontalAdvance(text());
}

void PillButton::paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) {
    const QRectF glyph(rect.left(), rect.center().y() - glyphSize() / 2.0, glyphSize(), glyphSize());
    IconFont::draw(painter, icon_, glyph, glyphSize(), color);
    painter.setFont(labelFont());
    painter.setPen(color);
    // The title takes the rest of the label rect after the glyph and gap.
    const QRectF textRect(glyph.right() + spacing, rect.top(), rect.right() - glyph.right() - spacing, rect.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace drovane
