#include "Settings/ConnectVaultForm.h"

#include <QPointer>

#include "Session/VaultSession.h"

namespace drovane {

ConnectVaultForm::ConnectVaultForm(VaultSession& session, QObject* parent) : QObject(parent), session_(session) {
    draft_.backend = RemoteDraft::Backend::github;
    QObject::connect(&session_, &VaultSession::busyChanged, this, &ConnectVaultForm::changed);
}

void ConnectVaultForm::edited() { emit changed(); }

void ConnectVaultForm::setPassword(const QString& password) {
    if (password == password_) return;
    password_ = password;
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
    QPointer<ConnectVaultForm> form(this);
    session_.connectExisting(draft_.commit(), draft_.secret, password_,
                             [form, succeeded = std::move(succeeded)](bool connected) {
                                 if (!form) return;
                                 if (connected) {
                                     form->password_.clear();
                                     emit form->changed();
                                     if (succeeded) succeeded();
                                     return;
                                 }
                                 form->message_ = form->session_.lastError();
                                 emit form->changed();
                             });
}

}  // namespace drovane
