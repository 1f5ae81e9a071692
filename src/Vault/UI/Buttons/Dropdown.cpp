#include "UI/Buttons/Dropdown.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include "UI/Icons/IconFont.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"

namespace drovane {

Dropdown::Dropdown(QVariant selection, std::vector<Option> options, double minWidth, QWidget* parent)
    : PillButtonStyle(PillKind::secondary, false, parent),
      selection_(std::move(selection)),
      options_(std::move(options)),
      minWidth_(minWidth) {
    connect(this, &QAbstractButton::clicked, this, &Dropdown::open);
    refresh();
}

const Dropdown::Option* Dropdown::current() const {
    for (const auto& option : options_) {
        if (option.value == selection_) return &option;
    }
    return nullptr;
}

QString Dropdown::shownTitle() const {
    const Option* option = current();
    return option ? option->title : QStringLiteral("Choose\u2026");
}

QString Dropdown::accessibilityValue() const {
    const Option* option = current();
    return option ? option->title : QString();
}

void Dropdown::setSelection(const QVariant& selection) {
    if (selection == selection_) return;
    selection_ = selection;
    refresh();
    emit selectionChanged(selection_);
}

void Dropdown::setOptions(std::vector<Option> options) {
    options_ = std::move(options);
    refresh();
}

void Dropdown::refresh() {
    setText(shownTitle());
    // Qt widgets have no separate accessible value: the description carries it.
    setAccessibleDescription(accessibilityValue());
    labelChanged();
}

double Dropdown::labelWidth() const {
    const Option* option = current();
    double width = QFontMetricsF(labelFont()).horizontalAdvance(shownTitle()) + spacing + leastGap + spacing + chevronSize;
    if (option && option->icon) width += glyphSize + spacing;
    return std::max(width, minWidth_);
}

void Dropdown::paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) {
    const Option* option = current();
    double x = rect.left();
    if (option && option->icon) {
        IconFont::draw(painter, *option->icon, QRectF(x, rect.center().y() - glyphSize / 2.0, glyphSize, glyphSize),
                       glyphSize, color);
        x += glyphSize + spacing;
    }
    const QRectF chevron(rect.right() - chevronSize, rect.center().y() - chevronSize / 2.0, chevronSize, chevronSize);
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(QRectF(x, rect.top(), chevron.left() - spacing - leastGap - x, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
    IconFont::draw(painter, Codicon::chevronDown, chevron, chevronSize, Theme::secondary());
}

void Dropdown::open() {
    std::vector<MenuItem> items;
    QPointer<Dropdown> self(this);
    for (const auto& option : options_) {
        MenuItem item;
        item.title = option.title;
        item.icon = option.icon;
        item.subtitle = option.subtitle;
        item.checked = option.value == selection_;
        item.action = [self, value = option.value] {
            if (self) self->setSelection(value);
        };
        items.push_back(std::move(item));
    }
    MenuPanelController::shared().show(std::move(items), this, width(), false);
}

}  // namespace drovane
