/*
 * Implements a checkable button whose checked state follows MainWindowState rather than clicks. A
 * click asks the state to select target_, and selectionChanged runs followSelection, which updates
 * selected_, the check, accessibility and the pulse. The leading view, elided title, optional
 * trailing mark and count label sit in one row layout. paintEvent draws only what lies behind
 * them: the background, the selection mark and the focus ring. Context menus are built afresh on
 * each request, either the look actions for an entry row or the caller's builder for other rows.
 */
#include "UI/Main/MenuRow.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "Main/MainWindowState.h"
#include "Main/MenuLookStore.h"
#include "UI/Buttons/AnimatedButton.h"
#include "UI/Main/MenuLookEditor.h"
#include "UI/Main/SelectionMark.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/HoverAfterPopup.h"
#include "UI/Theme/Theme.h"

namespace drovane {

MenuRow::MenuRow(MainWindowState& state, SidebarSelection target, const QString& title, std::optional<size_t> count,
                 std::optional<MenuEntry> entry, const LeadingView& leading, MenuLookStore& looks, QWidget* parent)
    : QAbstractButton(parent), state_(state), target_(std::move(target)), entry_(entry), looks_(looks) {
    // The row is checkable for accessibility and styling, but nextCheckState is empty, so a click
    // never toggles it.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setText(title);
    setAccessibleName(title);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The pulse starts at 0 and is owned by the row, which hands it to the leading view.
    pulse_ = new IconPulse(0, this);
    // Labels inside draw with the text role of the background role they inherit: a button's (ButtonText) would
    // ignore their colours.
    setBackgroundRole(QPalette::Window);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(inset, 0, inset, 0);
    layout->setSpacing(spacing);
    // An empty LeadingView leaves leading_ null and puts no tile in the row.
    leading_ = leading ? leading(pulse_) : nullptr;
    if (leading_) layout->addWidget(leading_, 0, Qt::AlignVCenter);
    title_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter, this);
    title_->setFont(Theme::body());
    title_->setText(title);
    // The mouse passes through the label to the row, so the whole row is the click and hover
    // target.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_->setToolTipHolder(this);  // the pointer meets the row, not the label
    layout->addWidget(title_, 0, Qt::AlignVCenter);
    // The count keeps to the right edge, at least 4 points from whatever stands before it.
    layout->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    countLabel_ = new QLabel(this);
    // The theme's fonts are sized in pixels: the caption font is the 11-point count.
    countLabel_->setFont(Theme::caption());
    countLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyColours();
    layout->addWidget(countLabel_, 0, Qt::AlignVCenter);
    setCount(count);

    connect(this, &QAbstractButton::clicked, this, [this] { state_.setSelection(target_); });
    connect(&state_, &MainWindowState::selectionChanged, this, &MenuRow::followSelection);
    // Set directly, without followSelection, so a row first shown selected does not bump its
    // pulse.
    selected_ = state_.selection() == target_;
    setChecked(selected_);
}

QString MenuRow::title() const { return title_->text(); }

int MenuRow::pulseValue() const { return pulse_->value(); }

void MenuRow::setCount(std::optional<size_t> count) {
    count_ = count;
    countLabel_->setText(countText());
    // Without a count the label is both emptied and hidden, so it takes no room.
    countLabel_->setVisible(count_.has_value());
}

// Converting to qulonglong picks one QString::number overload whatever size_t is on the platform.
QString MenuRow::countText() const { return count_ ? QString::number(qulonglong(*count_)) : QString(); }

void MenuRow::setTrailing(QWidget* mark) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Any previous mark is destroyed, and a destroyed widget leaves its layout; passing null just
    // removes it.
    delete trailing_;
    trailing_ = mark;
    if (!mark) return;
    mark->setParent(this);
    // Inserted right after the title, so the mark sits between the title and the spacer.
    row->insertWidget(row->indexOf(title_) + 1, mark, 0, Qt::AlignVCenter);
    mark->show();
}

void MenuRow::setContextMenuBuilder(ContextMenuBuilder builder) { contextMenuBuilder_ = std::move(builder); }

std::unique_ptr<QMenu> MenuRow::makeContextMenu() {
    if (!entry_) {
        // A row with neither an entry nor a builder has no menu, and null is returned.
        if (!contextMenuBuilder_) return nullptr;
        auto menu = std::make_unique<QMenu>();
        contextMenuBuilder_(*menu);
        return menu;
    }
    auto menu = std::make_unique<QMenu>();
    const MenuEntry entry = *entry_;
    // The row may be gone by the time the choice is made: the editor then has no anchor and opens nothing.
    QPointer<MenuRow> anchor(this);
    MenuLookStore* looks = &looks_;
    menu->addAction(changeLookTitle, [entry, anchor, looks] { MenuLookEditor::show(entry, anchor.data(), *looks); });
    // Whether to offer Reset is decided when the menu is built, from the entry's state at that
    // moment.
    if (looks_.isCustomised(entry)) menu->addAction(resetLookTitle, [entry, looks] { looks->reset(entry); });
    return menu;
}

QColor MenuRow::selectedFill() { return Theme::withOpacity(Theme::primary(), selectedOpacity); }

QColor MenuRow::backgroundColor() const {
    if (selected_) return selectedFill();
    if (hovering_) return Theme::withOpacity(Theme::primary(), hoverOpacity);
    return Qt::transparent;
}

QSize MenuRow::sizeHint() const { return {QAbstractButton::sizeHint().width(), rowHeight}; }

void MenuRow::applyColours() {
    title_->setColor(&Theme::primary);
    Theme::setTextColor(countLabel_, &Theme::secondary);
}

void MenuRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && countLabel_) applyColours();
}

void MenuRow::paintEvent(QPaintEvent*) {
    const QColor background = backgroundColor();
    // A clear row that is not keyboard-current paints nothing, letting the sidebar show through.
    if (background.alpha() == 0 && !keyboardCurrent_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Theme::continuousRoundedRect(QRectF(rect()), cornerRadius);
    painter.fillPath(shape, background);
    if (selected_)
        SelectionMark::paint(painter, QRectF(rect()), inset, layoutDirection() == Qt::RightToLeft, selectedFill());
    if (keyboardCurrent_) AnimatedButton::drawFocusRing(painter, shape);
}

void MenuRow::setKeyboardCurrent(bool current) {
    if (current == keyboardCurrent_) return;
    keyboardCurrent_ = current;
    update();
}

void MenuRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    // Each entry of the pointer bumps the pulse, even on a row that is already selected.
    pulse_->bump();
    update();
}

void MenuRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void MenuRow::contextMenuEvent(QContextMenuEvent* event) {
    // Rows with no menu fall back to the base handler, which ignores the event so a parent can
    // handle it.
    if (!contextMenuBuilder_ && !entry_) return QAbstractButton::contextMenuEvent(event);
    showContextMenu(event->globalPos());
}

void MenuRow::showContextMenu(std::optional<QPoint> global) {
    std::unique_ptr<QMenu> menu = makeContextMenu();
    if (!menu) return;
    // Ownership moves from the unique_ptr to Qt. The menu is deleted on close or along with the
    // row, whichever comes first.
    QMenu* shown = menu.release();
    // Goes with the row, so no choice outlives what it acts on.
    shown->setParent(this, shown->windowFlags());
    shown->setAttribute(Qt::WA_DeleteOnClose);
    // For example, the default point is the title's left edge at 34 - 8 / 2 = 30, near the bottom
    // of the row.
    shown->popup(global.value_or(mapToGlobal(QPoint(title_->x(), height() - inset / 2))));
    HoverAfterPopup::follow(shown, this);
    // From the keyboard the menu takes the keys at once, its first entry ready.
    if (!global && !shown->actions().isEmpty()) shown->setActiveAction(shown->actions().constFirst());
}

// The checked state mirrors the selection; a click selects through the window's state instead of toggling.
void MenuRow::nextCheckState() {}

// Repeated or unrelated selection signals stop here, so a click on the already selected row
// neither re-checks it nor bumps the pulse.
void MenuRow::followSelection() {
    const bool selected = state_.selection() == target_;
    if (selected == selected_) return;
    selected_ = selected;
    setChecked(selected);
    // The change of the selected state is announced only while an accessibility client is
    // listening.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    // Only gaining the selection bumps the pulse; losing it just repaints.
    if (selected) pulse_->bump();
    update();
}

}  // namespace drovane
