/*
 * Copies a field's text, empties the field, then overwrites the copy once it alone holds the
 * storage.
 */
#include "UI/Inputs/SecretText.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "Session/PasswordBytes.h"

namespace drovane::SecretText {

void wipe(QLineEdit* field) {
    if (!field) return;
    const QSignalBlocker quiet(field);
    // By QString's implicit sharing, `held` shares the text's buffer, and after setText it is that
    // buffer's only owner.
    QString held = field->text();
    field->setText(QString());  // also drops the undo history
    drovane::wipe(held);
}

}  // namespace drovane::SecretText
