/*
 * Gives every widget that implements AccessibleChoiceOwner a button interface whose selected state
 * follows isCurrentChoice(), plus a press action that clicks it. installFactory registers create
 * once per process. Qt then calls create for each object it asks about, and create returns nullptr
 * for anything that is not an owner widget, which leaves that object to other factories.
 * notifySelectionChanged only sends the event; readers get the new value back through state().
 */
#include "UI/Accessibility/AccessibleChoice.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

namespace drovane {
namespace {

class ChoiceButton : public QAccessibleWidget {
  public:
    explicit ChoiceButton(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        if (const auto* owner = dynamic_cast<const AccessibleChoiceOwner*>(widget()))
            state.selected = owner->isCurrentChoice();
        return state;
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // A press clicks only an enabled QAbstractButton. A disabled owner, or an owner that
            // is not a button, ignores it.
            if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && button->isEnabled())
                button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* create(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !dynamic_cast<AccessibleChoiceOwner*>(widget)) return nullptr;
    return new ChoiceButton(widget);
}

}  // namespace

void AccessibleChoice::installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&create);
        return true;
    }();
    (void)installed;
}

void AccessibleChoice::notifySelectionChanged(QWidget* owner) {
    if (!QAccessible::isActive()) return;
    // Only the selected flag is set, which tells readers which state to ask for again. The value
    // itself comes from state().
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(owner, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace drovane
