#include "UI/Inputs/SecretText.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <cstring>

namespace drovane::SecretText {

namespace {

void overwrite(QString& text) {
    // Only a string nobody else shares can be overwritten; a shared one would first be copied.
    if (text.isEmpty() || !text.isDetached()) return;
    std::memset(static_cast<void*>(const_cast<QChar*>(text.constData())), 0, size_t(text.size()) * sizeof(QChar));
}

}  // namespace

void wipe(QLineEdit* field) {
    if (!field) return;
    const QSignalBlocker quiet(field);
    QString held = field->text();
    field->setText(QString());  // also drops the undo history
    overwrite(held);
}

}  // namespace drovane::SecretText
