/*
 * A checkable rail button that paints its own background, selection mark and focus ring, with a
 * MotionTile child that draws the glyph. The tile shares the item's IconPulse, and bumping the
 * pulse replays the glyph's motion. `selected_` mirrors MainWindowState through followSelection.
 * For a fixed entry, applyLook reads the icon and colour from MenuLookStore and replaces the tile
 * only when one of them changes. The context menu is built as MenuItem actions for the shared
 * popup panel.
 */
#include "UI/Main/RailItem.h"

#include <QContextMenuEvent>
#include <QPainter>

#include "Main/MainWindowState.h"
#include "Main/MenuLookStore.h"
#include "UI/Main/SelectionMark.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/MotionTile/MotionTile.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/SideTip/SideTipController.h"
#include "UI/Theme/HoverAfterPopup.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// The title ends with a horizontal ellipsis character, U+2026.
const QString changeLookTitle = QStringLiteral("Change icon and colour") + QChar(0x2026);
const QString resetTitle = QStringLiteral("Reset to default");

}  // namespace

RailItem::RailItem(CollapsedMenuItems::Item item, MainWindowState& state, MenuLookStore& looks, LookEditor editLook,
                   QWidget* parent)
    : AnimatedButton(parent),
      item_(std::move(item)),
      state_(state),
      looks_(looks),
      editLook_(std::move(editLook)),
      selected_(CollapsedMenuItems::isSelected(state.selection(), item_.target)),
      pulse_(new IconPulse(0, this)) {
    setFixedSize(itemWidth, itemHeight);
    setCheckable(true);
    setChecked(selected_);
    setAccessibleName(item_.title);
    SideTip::attach(this, item_.title);
    applyLook();

    connect(this, &QAbstractButton::clicked, this, [this] {
        state_.setSelection(item_.target);
        // A click toggles a checkable button; the state decides.
        setChecked(selected_);
    });
    connect(&state_, &MainWindowState::selectionChanged, this, &RailItem::followSelection);
    // Only fixed entries follow look changes; a category keeps the look it was given.
    if (item_.entry) connect(&looks_, &MenuLookStore::changed, this, &RailItem::applyLook);
}

void RailItem::followSelection() {
    const bool selected = CollapsedMenuItems::isSelected(state_.selection(), item_.target);
    // The checked state is always set, because a click may have toggled it. The pulse and repaint
    // happen only when the selection really changes, and the pulse only on becoming selected.
    setChecked(selected);
    if (selected == selected_) return;
    selected_ = selected;
    if (selected_) pulse_->bump();
    update();
}

void RailItem::applyLook() {
    QString icon = item_.iconName, color = item_.colorName;
    if (item_.entry) {
        const MenuLook look = looks_.look(*item_.entry);
        icon = look.icon;
        color = look.color;
    }
    // Skips rebuilding when a tile exists and neither icon nor colour changed, so unrelated store
    // changes leave the tile alone.
    if (tile_ && icon == iconName_ && color == colorName_) return;
    iconName_ = icon;
    colorName_ = color;
    // Deleting null is harmless on the first call.
    delete tile_;
    tile_ = new MotionTile(iconName_, colorName_, tileSize, pulse_, this);
    // Mouse events pass through the tile to the button, so clicks and hover reach it.
    tile_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred in the button. For a 28-wide tile, x = (40 − 28) / 2 = 6 and y = (38 − 28) / 2 = 5.
    tile_->move((itemWidth - tile_->width()) / 2, (itemHeight - tile_->height()) / 2);
    tile_->show();
}

void RailItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Selected gives 0.1. Otherwise 0.05 is scaled by the hover level; for example, half hovered
    // gives 0.025, and zero paints nothing.
    const double opacity = selected_ ? selectedOpacity : hoverOpacity * hoverLevel();
    const QPainterPath shape = Theme::continuousRoundedRect(rect(), cornerRadius);
    if (opacity > 0) painter.fillPath(shape, Theme::withOpacity(Theme::primary(), opacity));
    if (selected_)
        SelectionMark::paint(painter, QRectF(rect()), (itemWidth - tileSize) / 2, layoutDirection() == Qt::RightToLeft,
                             Theme::withOpacity(Theme::primary(), selectedOpacity));
    paintFocusRing(painter, shape);
}

void RailItem::enterEvent(QEnterEvent* event) {
    AnimatedButton::enterEvent(event);
    pulse_->bump();
}

QStringList RailItem::contextMenuTitles() const {
    // A category item (no entry) has no menu titles.
    if (!item_.entry) return {};
    QStringList titles{changeLookTitle};
    if (looks_.isCustomised(*item_.entry)) titles << resetTitle;
    return titles;
}

void RailItem::openContextMenu() {
    if (!item_.entry) return;
    const MenuEntry entry = *item_.entry;
    // The actions hold a QPointer and the copied entry, so a choice made after the item is
    // destroyed does nothing.
    QPointer<RailItem> self = this;
    std::vector<MenuItem> items(1);
    items[0].title = changeLookTitle;
    items[0].action = [self, entry] {
        if (self && self->editLook_) self->editLook_(entry, self);
    };
    if (looks_.isCustomised(entry)) {
        MenuItem& reset = items.emplace_back();
        reset.title = resetTitle;
        reset.action = [self, entry] {
            if (self) self->looks_.reset(entry);
        };
    }
    MenuPanelController::shared().show(std::move(items), this, 200, false);
    SideTipController::shared().holdOffWhile(MenuPanelController::shared().panel());
    HoverAfterPopup::follow(MenuPanelController::shared().panel(), this);
}

void RailItem::contextMenuEvent(QContextMenuEvent* event) {
    // The event is accepted so it goes no further up the parents.
    event->accept();
    openContextMenu();
}

}  // namespace drovane
