#pragma once
// The sidebar's rows as one keyboard stop: Tab enters the list at the selected row (the first row when the
// selection is not in the list), Up and Down (Home, End) move between the rows shown, Return and Space select the
// row the keyboard is on, and the context-menu key (or Shift+F10) opens that row's menu beside it. The row the
// keyboard is on carries the focus ring while the list has focus and is scrolled into view. A click on a row
// selects it without taking the keyboard, as buttons do.
//
// Assistive technology sees the list as a list whose items are the rows (MenuRow): selectable, the selected one
// selected, the keyboard's row focused, each named with its title and its count ("Favorites, 3 items"); an item's
// actions select it and open its menu. The rows are the list's direct children, in layout order; other children
// (section headers, the draft row) are left to Tab. Main thread only.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "Main/SidebarSelection.h"

class QAccessibleInterface;

namespace drovane {

class MenuRow;

class SidebarList : public QWidget {
    Q_OBJECT
  public:
    explicit SidebarList(QWidget* parent = nullptr);

    // The rows the keys move between, top to bottom: the shown MenuRow children.
    std::vector<MenuRow*> rows() const;
    // The row the keyboard is on; null while the list never had focus or its row went.
    MenuRow* currentRow() const { return current_; }
    // Puts the keyboard on `row` (one of rows()), scrolled into view.
    void setCurrentRow(MenuRow* row);

    // What assistive technology reads for a row: its title and, when it has one, its count.
    static QString accessibleNameOf(const MenuRow* row);
    // Registers the accessible faces of the list and its rows; later calls do nothing.
    static void installAccessibility();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void move(int step);
    void markCurrent();

    QPointer<MenuRow> current_;
    std::optional<SidebarSelection> currentTarget_;  // finds the row again when it is made anew
};

}  // namespace drovane
