/*
 * Binds Ctrl+H to a secret field so it clicks the eye, names that key in the field's accessible
 * description, and keeps the eye out of focus.
 */
#include "UI/Inputs/RevealKey.h"

#include <QAbstractButton>
#include <QPointer>
#include <QShortcut>

namespace drovane::RevealKey {

QKeySequence sequence() { return QKeySequence(Qt::CTRL | Qt::Key_H); }

QShortcut* attach(QWidget* field, QAbstractButton* eye) {
    // With NoFocus, Tab skips the eye and a click on it leaves the keyboard with the field.
    eye->setFocusPolicy(Qt::NoFocus);
    field->setAccessibleDescription(
        QStringLiteral("%1 shows or hides the text").arg(sequence().toString(QKeySequence::NativeText)));
    QPointer<QAbstractButton> target(eye);
    return new QShortcut(
        sequence(), field,
        [target] {
            // A hidden or disabled eye is not clicked, and neither is one already deleted (the
            // QPointer is then null).
            if (target && target->isVisible() && target->isEnabled()) target->click();
        },
        Qt::WidgetShortcut);
}

}  // namespace drovane::RevealKey
