#pragma once
// The one selectable row of the menu column: a leading tile, a one-line title (cut with an ellipsis when long, the
// whole title then in the row's tooltip), an optional mark after it and an optional count at the right edge, 34
// points high. A click makes the row's target the window's selection. Its background is the primary colour at 0.1
// while selected, with the selection's mark at its leading edge (SelectionMark), else 0.05 while hovered.
// The row owns a pulse that it hands to its leading view: it grows when the pointer enters and when the row
// becomes selected (not when the row is first shown selected, and not on a click on the selected row).
//
// A row that stands for a fixed menu entry has a context menu: "Change icon and colour…" opens the look editor
// beside the row, and "Reset to default" (only while the entry is customised) drops its override. Other rows may be
// given a context menu of their own (a category row's). The row takes no keyboard focus itself: in the sidebar the
// list (SidebarList) is the keyboard's stop and marks the row it is on, which then carries the focus ring.

#include <QAbstractButton>
#include <functional>
#include <memory>
#include <optional>

#include "Main/MenuEntry.h"
#include "Main/SidebarSelection.h"

class QLabel;
class QMenu;

namespace drovane {

class ElidedLabel;
class IconPulse;
class MainWindowState;
class MenuLookStore;

class MenuRow : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 34;
    static constexpr int inset = 8;
    static constexpr int spacing = 10;
    static constexpr double cornerRadius = 8;
    static constexpr double selectedOpacity = 0.1;
    static constexpr double hoverOpacity = 0.05;
    // The selected row's fill, translucent over the sidebar.
    static QColor selectedFill();
    static inline const QString changeLookTitle = QStringLiteral("Change icon and colour\u2026");
    static inline const QString resetLookTitle = QStringLiteral("Reset to default");

    // Builds the leading view over the row's pulse.
    using LeadingView = std::function<QWidget*(IconPulse* pulse)>;
    // Fills a context menu for a row without an entry.
    using ContextMenuBuilder = std::function<void(QMenu& menu)>;

    MenuRow(MainWindowState& state, SidebarSelection target, const QString& title, std::optional<size_t> count,
            std::optional<MenuEntry> entry, const LeadingView& leading, MenuLookStore& looks,
            QWidget* parent = nullptr);

    const SidebarSelection& target() const { return target_; }
    QString title() const;
    std::optional<MenuEntry> entry() const { return entry_; }
    QWidget* leadingView() const { return leading_; }
    IconPulse* pulse() const { return pulse_; }
    int pulseValue() const;
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }

    std::optional<size_t> count() const { return count_; }
    void setCount(std::optional<size_t> count);
    // The count as shown, empty when there is none.
    QString countText() const;
    QLabel* countLabel() const { return countLabel_; }
    ElidedLabel* titleLabel() const { return title_; }

    // A small mark right after the title (the row takes it); none removes it.
    void setTrailing(QWidget* mark);
    QWidget* trailing() const { return trailing_; }
    void setContextMenuBuilder(ContextMenuBuilder builder);

    // Whether the keyboard is on this row (its list has focus); the row then shows the focus ring.
    bool isKeyboardCurrent() const { return keyboardCurrent_; }
    void setKeyboardCurrent(bool current);
    // Opens the row's context menu (if it has one) at `global`, by default beside the row's title.
    void showContextMenu(std::optional<QPoint> global = std::nullopt);

    // The menu a right-click opens now (owned by the caller alone: it has no parent), or null when the row has none.
    std::unique_ptr<QMenu> makeContextMenu();
    // The colour behind the row now: clear, hover or selected.
    QColor backgroundColor() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void nextCheckState() override;

  private:
    void followSelection();
    // The title's and count's colours of the current appearance.
    void applyColours();

    MainWindowState& state_;
    SidebarSelection target_;
    std::optional<size_t> count_;
    std::optional<MenuEntry> entry_;
    MenuLookStore& looks_;
    ContextMenuBuilder contextMenuBuilder_;
    IconPulse* pulse_;
    QWidget* leading_;
    ElidedLabel* title_ = nullptr;
    QWidget* trailing_ = nullptr;
    QLabel* countLabel_ = nullptr;
    bool selected_ = false;
    bool hovering_ = false;
    bool keyboardCurrent_ = false;
};

}  // namespace drovane
