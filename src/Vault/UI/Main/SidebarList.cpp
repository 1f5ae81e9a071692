/*
 * Implements the sidebar's single keyboard stop and the accessible faces of the list and its rows.
 * rows() gathers the shown direct MenuRow children in on-screen order; current_ is a guarded
 * pointer, so a deleted row reads as null, and currentTarget_ keeps that row's target. Key presses
 * move through rows() or act on the current row, focus changes switch its ring, and a layout
 * request rebinds the keyboard to a remade row with the same target. The accessible faces come
 * from one factory keyed on class names, installed once.
 */
#include "UI/Main/SidebarList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QScrollArea>
#include <algorithm>

#include "UI/Main/MenuRow.h"

namespace drovane {
namespace {

QScrollArea* scrollerAround(QWidget* list) {
    // Starts above the list: the list is the scroll area's content, parented to its viewport, so
    // its direct parent is not the scroll area.
    for (QWidget* up = list->parentWidget(); up; up = up->parentWidget())
        if (auto* scroller = qobject_cast<QScrollArea*>(up)) return scroller;
    return nullptr;
}

SidebarList* listOf(const MenuRow* row) { return qobject_cast<SidebarList*>(row->parentWidget()); }

void announceFocus(MenuRow* row) {
    // No event is built while no assistive technology is listening.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

// A row as one item of the list.
class RowAccessible : public QAccessibleWidget {
  public:
    explicit RowAccessible(MenuRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return SidebarList::accessibleNameOf(row());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const SidebarList* list = listOf(row());
        state.selectable = true;
        state.selected = row()->isSelected();
        // Rows never take focus themselves: a row reads as focused only while its list holds focus
        // and the row is the list's current one.
        state.focusable = list != nullptr;
        state.focused = list && list->hasFocus() && list->currentRow() == row();
        return state;
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) row()->click();
        if (name == showMenuAction()) row()->showContextMenu();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    MenuRow* row() const { return static_cast<MenuRow*>(widget()); }
};

// The list: its focus child is the keyboard's row.
class ListAccessible : public QAccessibleWidget {
  public:
    explicit ListAccessible(SidebarList* list) : QAccessibleWidget(list, QAccessible::List) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QStringLiteral("Sidebar");
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface* focusChild() const override {
        const auto* list = static_cast<SidebarList*>(widget());
        // While the list has focus the current row is reported as the focused child; otherwise the
        // widget's default applies.
        if (list->hasFocus() && list->currentRow()) return QAccessible::queryAccessibleInterface(list->currentRow());
        return QAccessibleWidget::focusChild();
    }
};

QAccessibleInterface* makeAccessible(const QString& className, QObject* object) {
    // Compared with the namespace-qualified class names; any other class gets null, so Qt falls
    // back to its own interfaces.
    if (className == QLatin1String("drovane::MenuRow")) return new RowAccessible(static_cast<MenuRow*>(object));
    if (className == QLatin1String("drovane::SidebarList"))
        return new ListAccessible(static_cast<SidebarList*>(object));
    return nullptr;
}

bool isContextMenuKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Menu ||
           (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
}

}  // namespace

void SidebarList::installAccessibility() {
    // A function-local static runs its initializer once, so the factory is registered on the first
    // call only.
    static const bool installed = [] {
        QAccessible::installFactory(&makeAccessible);
        return true;
    }();
    (void)installed;
}

QString SidebarList::accessibleNameOf(const MenuRow* row) {
    const QString title = row->accessibleName();
    // A row with no count reads as its title alone; with 3 it reads "Favorites, 3 items", with 1
    // "Favorites, 1 item", and with 0 "0 items".
    if (!row->count()) return title;
    const auto count = qulonglong(*row->count());
    return title + QStringLiteral(", ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

SidebarList::SidebarList(QWidget* parent) : QWidget(parent) {
    installAccessibility();
    // Tab focus only, so a mouse click selects a row without giving the list the keyboard.
    setFocusPolicy(Qt::TabFocus);
}

std::vector<MenuRow*> SidebarList::rows() const {
    std::vector<MenuRow*> shown;
    // isHidden checks only an explicit hide, so rows still count before the list is first shown.
    for (MenuRow* row : findChildren<MenuRow*>(Qt::FindDirectChildrenOnly))
        if (!row->isHidden()) shown.push_back(row);
    // Sorting by y gives on-screen order; the stable sort keeps child order for equal tops.
    std::ranges::stable_sort(shown, {}, [](const MenuRow* row) { return row->y(); });
    return shown;
}

void SidebarList::setCurrentRow(MenuRow* row) {
    // The old row's ring is turned off only when the row changes, so setting the same row again
    // does not flicker.
    if (current_ && current_ != row) current_->setKeyboardCurrent(false);
    current_ = row;
    // A null row keeps the last target, which the layout-request rebinding still uses.
    if (row) currentTarget_ = row->target();
    markCurrent();
    if (!row) return;
    // Scrolled with half a row of room above and below.
    if (QScrollArea* scroller = scrollerAround(this)) scroller->ensureWidgetVisible(row, 0, MenuRow::rowHeight / 2);
    if (hasFocus()) announceFocus(row);
}

void SidebarList::markCurrent() {
    if (current_) current_->setKeyboardCurrent(hasFocus());
}

void SidebarList::move(int step) {
    const std::vector<MenuRow*> shown = rows();
    if (shown.empty()) return;
    const auto at = std::ranges::find(shown, current_.data());
    // A current row that is gone or hidden restarts at the first row whatever the step.
    if (at == shown.end()) return setCurrentRow(shown.front());
    // Clamped to the ends: from index 2 of 5, Up gives 1, Home's step gives 0 and End's gives 4.
    const auto index = std::clamp<std::ptrdiff_t>(at - shown.begin() + step, 0, std::ssize(shown) - 1);
    setCurrentRow(shown[size_t(index)]);
}

void SidebarList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The keypad flag is ignored so the number pad's arrows and Enter count as plain keys.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key == Qt::Key_Up || key == Qt::Key_Down)) return move(key == Qt::Key_Up ? -1 : 1);
    if (plain && (key == Qt::Key_Home || key == Qt::Key_End)) return move(key == Qt::Key_Home ? -1000000 : 1000000);
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // Auto-repeat is ignored, so holding Return clicks once.
        if (current_ && !event->isAutoRepeat()) current_->click();
        return;
    }
    if (isContextMenuKey(event)) {
        if (current_) current_->showContextMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SidebarList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const std::vector<MenuRow*> shown = rows();
    if (!current_ || std::ranges::find(shown, current_.data()) == shown.end()) {
        const auto selected = std::ranges::find_if(shown, &MenuRow::isSelected);
        // Enters at the selected shown row, else the first, else none when the list is empty; the
        // other branch reruns setCurrentRow to restore the ring, scroll and announcement.
        setCurrentRow(selected != shown.end() ? *selected : shown.empty() ? nullptr : shown.front());
    } else {
        setCurrentRow(current_);
    }
}

void SidebarList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // hasFocus is false by now, so markCurrent turns the ring off.
    markCurrent();
}

bool SidebarList::event(QEvent* event) {
    // Rows are made again as categories and tags change: the keyboard keeps to a row that is still there.
    if (event->type() == QEvent::LayoutRequest && currentTarget_ && (!current_ || current_->isHidden())) {
        const std::vector<MenuRow*> shown = rows();
        const auto same = std::ranges::find(shown, *currentTarget_, &MenuRow::target);
        if (same != shown.end()) setCurrentRow(*same);
    }
    return QWidget::event(event);
}

}  // namespace drovane
