/*
 * Drives the sheet that connects to an existing vault. The fields write into the draft and the
 * password, and each edit emits changed() so the sheet asks canConnect() again. connect() hands a
 * committed draft to the session and finishes through a callback that may run after the form is
 * gone.
 */
#include "Settings/ConnectVaultForm.h"

#include <QPointer>
#include <utility>

#include "Session/PasswordBytes.h"
#include "Session/VaultSession.h"

namespace drovane {

ConnectVaultForm::ConnectVaultForm(VaultSession& session, QObject* parent) : QObject(parent), session_(session) {
    draft_.backend = RemoteDraft::Backend::github;
    // The busy flag turning on or off changes canConnect(), so the sheet is told to check again.
    QObject::connect(&session_, &VaultSession::busyChanged, this, &ConnectVaultForm::changed);
}

ConnectVaultForm::~ConnectVaultForm() {
    draft_.forgetSecret();
    wipe(password_);
}

void ConnectVaultForm::edited() { emit changed(); }

void ConnectVaultForm::setPassword(const QString& password) {
    if (password == password_) return;
    // The old text is swapped out first and only then overwritten, so password_ never holds a
    // wiped buffer.
    QString replaced = std::exchange(password_, password);
    wipe(replaced);
    emit changed();
}

bool ConnectVaultForm::needsSecret(RemoteDraft::Backend backend) {
    using Backend = RemoteDraft::Backend;
    return backend == Backend::github || backend == Backend::webdav || backend == Backend::s3;
}

bool ConnectVaultForm::canConnect() const {
    return draft_.isComplete() && draft_.backend != RemoteDraft::Backend::off && !password_.isEmpty() &&
           !session_.busy() && (!needsSecret(draft_.backend) || !draft_.secret.empty());
}

void ConnectVaultForm::connect(std::function<void()> succeeded) {
    if (!canConnect()) return;
    message_.reset();
    emit changed();
    // The session may answer after the form is destroyed; the guard lets the callback notice that
    // and do nothing.
    QPointer<ConnectVaultForm> form(this);
    const RemoteSecret secret{draft_.secret};  // the session keeps a copy of its own while it connects
    session_.connectExisting(draft_.commit(), secret.text, password_,
                             [form, succeeded = std::move(succeeded)](bool connected) {
                                 if (!form) return;
                                 if (connected) {
                                     wipe(form->password_);
                                     form->draft_.forgetSecret();
                                     emit form->changed();
                                     if (succeeded) succeeded();
                                     return;
                                 }
                                 // The draft and password stay as they were, so the user can
                                 // correct one field and try again.
                                 form->message_ = form->session_.lastError();
                                 emit form->changed();
                             });
}

}  // namespace drovane
