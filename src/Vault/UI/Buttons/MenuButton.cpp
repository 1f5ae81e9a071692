/*
 * Lays out and paints a menu pill's label as glyph, title and chevron, and on click asks the item
 * provider for fresh items and hands them to the shared popup menu controller. labelWidth must add
 * up the same pieces paintLabel places, because PillButtonStyle sizes the pill from it.
 */
#include "UI/Buttons/MenuButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include "UI/Icons/IconFont.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"

namespace drovane {

MenuButton::MenuButton(const QString& title, Codicon icon, PillKind kind, bool compact, bool alignTrailing,
                       std::function<std::vector<MenuItem>()> items, QWidget* parent)
    : PillButtonStyle(kind, compact, parent), icon_(icon), alignTrailing_(alignTrailing), items_(std::move(items)) {
    setText(title);
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, &MenuButton::open);
    // Called here rather than in the base constructor because labelWidth is virtual and only
    // resolves to this class once this constructor's body runs.
    labelChanged();
}

double MenuButton::labelWidth() const {
    // Glyph, gap, title, gap, chevron: a regular pill (13-point glyph, 6-point gaps, 10-point
    // chevron) with a 60-point title gives 95 points.
    return glyphSize() + spacing + QFontMetricsF(labelFont()).horizontalAdvance(text()) + spacing + chevronSize;
}

void MenuButton::paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) {
    const double middle = rect.center().y();
    IconFont::draw(painter, icon_, QRectF(rect.left(), middle - glyphSize() / 2.0, glyphSize(), glyphSize()), glyphSize(), color);
    const QRectF chevron(rect.right() - chevronSize, middle - chevronSize / 2.0, chevronSize, chevronSize);
    const double textLeft = rect.left() + glyphSize() + spacing;
    painter.setFont(labelFont());
    painter.setPen(color);
    // The title box runs from after the glyph's gap to one gap before the chevron.
    painter.drawText(QRectF(textLeft, rect.top(), chevron.left() - spacing - textLeft, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    // The chevron is drawn at 60% of the label colour's opacity so it reads as secondary to the
    // title.
    IconFont::draw(painter, Codicon::chevronDown, chevron, chevronSize, Theme::withOpacity(color, 0.6));
}

void MenuButton::open() {
    // With no item provider the click does nothing.
    if (!items_) return;
    // Items are rebuilt on every click; the menu is never narrower than 200 points, and the
    // trailing-alignment flag is passed straight to the controller.
    MenuPanelController::shared().show(items_(), this, std::max<double>(width(), leastMenuWidth), alignTrailing_);
}

}  // namespace drovane
