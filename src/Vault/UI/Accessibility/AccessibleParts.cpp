/*
 * Exposes a widget that implements AccessiblePartsOwner as one element with a child per painted
 * part. AccessibleParts makes a PartInterface the first time an index is asked for, registers it
 * with QAccessible and keeps its id in children_. Repeated asks for that index therefore return
 * the same interface, until the destructor deletes them all. A PartInterface holds only its parent
 * and its index; its name, rect, role and state are read from owner()->accessiblePart() on every
 * call.
 */
#include "UI/Accessibility/AccessibleParts.h"

#include <QWidget>

namespace drovane {
namespace {

// One part: no object of its own; everything is asked of the owner at the moment.
class PartInterface : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    PartInterface(const AccessibleParts* parent, int index) : parent_(parent), index_(index) {}

    bool isValid() const override {
        // A part turns invalid when its parent does, when the widget is no longer an owner, or
        // when the owner now has no more than index_ parts.
        return parent_->isValid() && parent_->owner() && index_ < parent_->owner()->accessiblePartCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return const_cast<AccessibleParts*>(parent_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const AccessiblePart p = part();
        if (t == QAccessible::Name) return p.name;
        if (t == QAccessible::Description) return p.description;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        const auto* widget = static_cast<const QWidget*>(parent_->object());
        const QRect local = part().rect;
        // Part rects come in widget coordinates; assistive technology is given screen coordinates.
        return QRect(widget->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return isValid() ? part().role : QAccessible::NoRole; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const AccessiblePart p = part();
        state.selectable = true;
        state.selected = p.selected;
        state.checkable = p.checkable;
        state.checked = p.checked;
        state.focusable = true;
        state.focused = p.focused;
        const auto* widget = static_cast<const QWidget*>(parent_->object());
        // A part has no visibility or enabled state of its own; both come from the owning widget.
        state.invisible = !widget->isVisible();
        state.disabled = !widget->isEnabled();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // A press on an invalid part, for example an index past a part count that has since
        // shrunk, never reaches the owner.
        if (name == pressAction() && isValid()) parent_->owner()->pressAccessiblePart(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    AccessiblePart part() const { return parent_->owner()->accessiblePart(index_); }

    const AccessibleParts* parent_;
    int index_;
};

QAccessibleInterface* create(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !dynamic_cast<AccessiblePartsOwner*>(widget)) return nullptr;
    // The constructor's dynamic_cast relies on this check having found an owner.
    return new AccessibleParts(widget);
}

}  // namespace

void AccessibleParts::installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&create);
        return true;
    }();
    (void)installed;
}

void AccessibleParts::notifyFocus(QWidget* owner, int index) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(owner);
    // No event is sent when the widget has no interface or the index is out of range, since
    // child() then returns null. A part not asked for before is created here.
    if (QAccessibleInterface* part = widget ? widget->child(index) : nullptr) {
        QAccessibleEvent event(part, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleParts::notifyStateChanged(QWidget* owner, int index, QAccessible::State changed) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(owner);
    if (QAccessibleInterface* part = widget ? widget->child(index) : nullptr) {
        QAccessibleStateChangeEvent event(part, changed);
        QAccessible::updateAccessibility(&event);
    }
}

AccessibleParts::AccessibleParts(QWidget* widget)
    : QAccessibleWidget(widget, dynamic_cast<AccessiblePartsOwner*>(widget)->accessibleRole()) {}

AccessibleParts::~AccessibleParts() {
    // The children keep a raw pointer to this object, so they are deleted along with it.
    for (const auto& [index, id] : children_) QAccessible::deleteAccessibleInterface(id);
}

AccessiblePartsOwner* AccessibleParts::owner() const { return dynamic_cast<AccessiblePartsOwner*>(widget()); }

int AccessibleParts::childCount() const { return owner() ? owner()->accessiblePartCount() : 0; }

QAccessibleInterface* AccessibleParts::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    if (const auto found = children_.find(index); found != children_.end()) {
        // A known index returns the interface registered under its id, so each index keeps one
        // interface for the life of this object.
        return QAccessible::accessibleInterface(found->second);
    }
    auto* part = new PartInterface(this, index);
    children_[index] = QAccessible::registerAccessibleInterface(part);
    return part;
}

int AccessibleParts::indexOfChild(const QAccessibleInterface* child) const {
    // Only children already made by child() are searched; a part never asked for gives -1.
    for (const auto& [index, id] : children_) {
        if (QAccessible::accessibleInterface(id) == child) return index;
    }
    return -1;
}

QAccessibleInterface* AccessibleParts::childAt(int x, int y) const {
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
        // The point is turned into widget coordinates once. The first part whose rect holds it
        // wins, so where parts overlap the lower index is returned.
        if (owner()->accessiblePart(i).rect.contains(local)) return child(i);
    }
    return nullptr;
}

QAccessibleInterface* AccessibleParts::focusChild() const {
    for (int i = 0; i < childCount(); ++i) {
        if (owner()->accessiblePart(i).focused) return child(i);
    }
    // With no part marked focused, the widget's default answer is used.
    return QAccessibleWidget::focusChild();
}

}  // namespace drovane
