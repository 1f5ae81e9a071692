/*
 * Holds the three typed texts of a password change and the success message, and forwards the
 * session's busy flag as changed(). The change itself runs through VaultSession, with a callback
 * that checks the form still exists.
 */
#include "Settings/PasswordChangeForm.h"

#include <QPointer>

#include "Session/VaultSession.h"
#include "Settings/SecurityPageRules.h"

namespace drovane {

PasswordChangeForm::PasswordChangeForm(VaultSession& session, QObject* parent) : QObject(parent), session_(session) {
    connect(&session_, &VaultSession::busyChanged, this, &PasswordChangeForm::changed);
}

void PasswordChangeForm::setOldPassword(const QString& text) { assign(oldPassword_, text); }
void PasswordChangeForm::setNewPassword(const QString& text) { assign(newPassword_, text); }
void PasswordChangeForm::setConfirmation(const QString& text) { assign(confirmation_, text); }

void PasswordChangeForm::assign(QString& field, const QString& text) {
    // An equal text emits nothing, so setting a field to its own value triggers no re-check.
    if (field == text) return;
    field = text;
    emit changed();
}

QString PasswordChangeForm::hint() const { return SecurityPageRules::passwordHint(newPassword_, confirmation_); }

bool PasswordChangeForm::canSubmit() const {
    return SecurityPageRules::canChangePassword(oldPassword_, newPassword_, confirmation_, session_.busy());
}

void PasswordChangeForm::submit(std::function<void(bool)> done) {
    if (!canSubmit()) return;
    // "Password changed." is about the change before; this one has yet to say.
    if (!message_.isEmpty()) {
        message_.clear();
        emit changed();
    }
    QPointer<PasswordChangeForm> form(this);
    session_.changePassword(oldPassword_, newPassword_, [form, done = std::move(done)](bool succeeded) {
        // A failure or a destroyed form leaves the fields untouched; `done` is still called in
        // both cases.
        if (form && succeeded) {
            form->oldPassword_.clear();
            form->newPassword_.clear();
            form->confirmation_.clear();
            form->message_ = changedMessage;
            emit form->changed();
        }
        if (done) done(succeeded);
    });
}

void PasswordChangeForm::forget() {
    // Returning early when all four are already empty avoids a changed() when nothing changed.
    if (oldPassword_.isEmpty() && newPassword_.isEmpty() && confirmation_.isEmpty() && message_.isEmpty()) return;
    oldPassword_.clear();
    newPassword_.clear();
    confirmation_.clear();
    message_.clear();
    emit changed();
}

}  // namespace drovane
