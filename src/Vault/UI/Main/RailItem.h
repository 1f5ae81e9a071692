#pragma once
// One tile of the collapsed menu's rail: the look of its target as a 28-point motion tile centred in a 40 x 38
// button. A click selects the target (also when it already is selected; there is no deselection). Behind the tile
// a rounded rectangle (radius 10) of the primary colour at opacity 0.1 while selected, with the selection's mark at
// its leading edge (SelectionMark), 0.05 while hovered. The glyph replays its motion when the pointer enters and
// when the item becomes selected (not when it is first shown selected). The title shows only as a side tip beside
// the item and is its accessible name; a selected item is checked for assistive technology.
//
// A fixed menu entry resolves its look through the look store and follows its changes; its context menu offers
// "Change icon and colour…" (the look editor, anchored at the item) and, while the entry is customised, "Reset to
// default". A category item keeps its own look and has no context menu. Main thread only.

#include <QPointer>
#include <functional>

#include "Main/CollapsedMenuItems.h"
#include "UI/Buttons/AnimatedButton.h"

namespace drovane {

class IconPulse;
class MainWindowState;
class MenuLookStore;
class MotionTile;

class RailItem : public AnimatedButton {
    Q_OBJECT
  public:
    static constexpr int itemWidth = 40;
    static constexpr int itemHeight = 38;
    static constexpr double tileSize = 28;
    static constexpr double cornerRadius = 10;
    static constexpr double selectedOpacity = 0.1;
    static constexpr double hoverOpacity = 0.05;

    // Opens the look editor of an entry next to `anchor`.
    using LookEditor = std::function<void(MenuEntry entry, QWidget* anchor)>;

    // `state` and `looks` must outlive the item.
    RailItem(CollapsedMenuItems::Item item, MainWindowState& state, MenuLookStore& looks, LookEditor editLook,
             QWidget* parent = nullptr);

    const CollapsedMenuItems::Item& item() const { return item_; }
    bool isSelected() const { return selected_; }
    // The look drawn now (icon name, colour name).
    QString iconName() const { return iconName_; }
    QString colorName() const { return colorName_; }
    IconPulse* pulse() const { return pulse_; }
    MotionTile* tile() const { return tile_; }
    // The titles of the context menu as it would open now; empty for a category.
    QStringList contextMenuTitles() const;
    // Opens the context menu (the design system's popup menu under the item); nothing for a category.
    void openContextMenu();

    QSize sizeHint() const override { return {itemWidth, itemHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void followSelection();
    void applyLook();

    CollapsedMenuItems::Item item_;
    MainWindowState& state_;
    MenuLookStore& looks_;
    LookEditor editLook_;
    bool selected_ = false;
    QString iconName_;
    QString colorName_;
    IconPulse* pulse_;
    MotionTile* tile_ = nullptr;
};

}  // namespace drovane
