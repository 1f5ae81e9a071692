/*
 * A pill button that shows the title of the option whose value equals the selection, beside a
 * chevron. A click opens the options as a menu through MenuPanelController. Choosing an item calls
 * setSelection, which refreshes the text, the accessible value and the minimum width, then emits
 * selectionChanged. current() is the one lookup every other method uses. A selection that matches
 * no option therefore shows "Choose…" and has an empty accessible value.
 */
#include "UI/Buttons/Dropdown.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <cmath>

#include "UI/Icons/IconFont.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/ToolTips.h"

namespace drovane {

namespace {

// A combo box to assistive technology: named by the label of its row (its buddy) or its own accessible name, so a
// person hears what is being chosen, with the chosen option as its value; pressing it opens the options.
class DropdownAccessible : public QAccessibleWidget {
  public:
    explicit DropdownAccessible(Dropdown* dropdown) : QAccessibleWidget(dropdown, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* dropdown = static_cast<const Dropdown*>(widget());
        if (t == QAccessible::Value) return dropdown->accessibilityValue();
        const QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) return dropdown->shownTitle();
        return text;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) static_cast<Dropdown*>(widget())->click();
    }
};

QAccessibleInterface* makeAccessible(const QString& className, QObject* object) {
    // The class name is matched with its namespace. Any other class gets nullptr and falls through
    // to other factories.
    if (className == QLatin1String("drovane::Dropdown")) return new DropdownAccessible(static_cast<Dropdown*>(object));
    return nullptr;
}

}  // namespace

Dropdown::Dropdown(QVariant selection, std::vector<Option> options, double minWidth, QWidget* parent)
    : PillButtonStyle(PillKind::secondary, false, parent),
      selection_(std::move(selection)),
      options_(std::move(options)),
      minWidth_(minWidth) {
    // The factory is installed once per process, when the first Dropdown is made.
    static const bool accessible = [] {
        QAccessible::installFactory(&makeAccessible);
        return true;
    }();
    (void)accessible;
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &Dropdown::open);
    refresh();
}

QSize Dropdown::minimumSizeHint() const {
    // The minimum is the smaller of the full width and minWidth plus padding. For example, a size
    // hint of 180, a minWidth of 100 and padding of 12 on each side give 124. A short title whose
    // full width is below that keeps its full width.
    return {std::min(sizeHint().width(), int(std::ceil(minWidth_)) + 2 * horizontalPadding()), pillHeight()};
}

const Dropdown::Option* Dropdown::current() const {
    for (const auto& option : options_) {
        // Options are compared by QVariant equality, and the first match wins if several share a
        // value.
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
    // An equal value returns before refresh, so no selectionChanged is emitted for it.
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
    // Also the description: not every reader of the accessibility tree asks for a combo box's value.
    setAccessibleDescription(accessibilityValue());
    if (isVisible()) {
        QAccessibleValueChangeEvent changed(this, accessibilityValue());
        QAccessible::updateAccessibility(&changed);
    }
    labelChanged();
    // A long title may be cut short where the row has less room than the whole title needs.
    setMinimumWidth(minimumSizeHint().width());
}

double Dropdown::labelWidth() const {
    const Option* option = current();
    // The width needed for the whole label is the title's advance, then spacing, the least gap,
    // spacing again and the chevron. An icon adds its glyph and one more spacing. The result is
    // never below minWidth.
    double width = QFontMetricsF(labelFont()).horizontalAdvance(shownTitle()) + spacing + leastGap + spacing + chevronSize;
    if (option && option->icon) width += glyphSize + spacing;
    return std::max(width, minWidth_);
}

bool Dropdown::event(QEvent* event) {
    // A title cut short reads whole under the pointer.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && width() < sizeHint().width()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ToolTips::fitted(shownTitle()), this);
        return true;
    }
    return PillButtonStyle::event(event);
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
    // The text box ends spacing plus leastGap before the chevron, the same allowance labelWidth
    // makes, and the title is elided to that width.
    const QRectF text(x, rect.top(), chevron.left() - spacing - leastGap - x, rect.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(labelFont()).elidedText(shownTitle(), Qt::ElideRight, text.width()));
    IconFont::draw(painter, Codicon::chevronDown, chevron, chevronSize, Theme::secondary());
}

void Dropdown::open() {
    std::vector<MenuItem> items;
    // The menu actions can run after this dropdown is gone. The QPointer check makes such a late
    // choice do nothing.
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
