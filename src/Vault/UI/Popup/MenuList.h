#pragma once
// The rows of a popup menu: one row per item (28 points high, 38 with a subtitle), the highlighted row filled with
// the accent colour. The pointer highlights the row under it (leaving the list keeps the highlight); Up and Down
// move the highlight without wrapping; a click or Return on the highlighted row calls onDone first and the row's
// action second, so the popup is closed when the action runs; Escape calls onDone alone. On show the list takes
// keyboard focus and highlights the first checked row, else the first row. Assistive technology sees every row as a
// menu item named by its title (the subtitle as its description), checked rows as selected and the highlighted row
// as focused.

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "UI/Accessibility/AccessibleParts.h"
#include "UI/Popup/MenuItem.h"

namespace drovane {

class MenuList : public QWidget, public AccessiblePartsOwner {
    Q_OBJECT
  public:
    static constexpr int padding = 6;
    static constexpr int rowSpacing = 2;
    static constexpr int rowHeight = 28;
    static constexpr int subtitleRowHeight = 38;
    static constexpr int rowPadding = 8;
    static constexpr int partSpacing = 8;
    static constexpr int checkSize = 12;
    static constexpr int glyphSize = 14;
    static constexpr int imageSize = 18;
    static constexpr int trailingSpace = 16;
    static constexpr double highlightRadius = 8;

    MenuList(std::vector<MenuItem> items, bool showsChecks, double minWidth, std::function<void()> onDone,
             QWidget* parent = nullptr);

    const std::vector<MenuItem>& items() const { return items_; }
    bool showsChecks() const { return showsChecks_; }
    std::optional<UUID> highlighted() const { return highlighted_; }
    // The rectangle of row `index` in the list's coordinates.
    QRect rowRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::PopupMenu; }
    int accessiblePartCount() const override { return static_cast<int>(items_.size()); }
    AccessiblePart accessiblePart(int index) const override;
    void pressAccessiblePart(int index) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void move(int delta);
    void setHighlighted(const UUID& id);
    void choose(const MenuItem& item);
    int rowAt(const QPoint& point) const;
    int indexOf(const std::optional<UUID>& id) const;
    int naturalRowWidth(const MenuItem& item) const;
    void paintRow(QPainter& painter, const MenuItem& item, const QRect& rect, bool isOn);

    std::vector<MenuItem> items_;
    bool showsChecks_;
    double minWidth_;
    std::function<void()> onDone_;
    std::optional<UUID> highlighted_;
    int pressedRow_ = -1;
};

}  // namespace drovane
