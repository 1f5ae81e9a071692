#pragma once
// The master-password change of the Security settings page as state: the three typed texts, the hint, whether the
// change may start, and the confirmation after a success. submit() hands the texts to VaultSession::changePassword;
// a success empties the three texts and sets message() to "Password changed." (kept until the form goes or the next
// change starts), a failure changes nothing here (the session's lastError says why) so the user can try again. The texts are never stored.
// Main thread only.

#include <QObject>
#include <QString>
#include <functional>

namespace drovane {

class VaultSession;

class PasswordChangeForm : public QObject {
    Q_OBJECT
  public:
    static inline const QString changedMessage = QStringLiteral("Password changed.");

    // `session` must outlive the form.
    explicit PasswordChangeForm(VaultSession& session, QObject* parent = nullptr);

    const QString& oldPassword() const { return oldPassword_; }
    const QString& newPassword() const { return newPassword_; }
    const QString& confirmation() const { return confirmation_; }
    void setOldPassword(const QString& text);
    void setNewPassword(const QString& text);
    void setConfirmation(const QString& text);

    QString hint() const;
    // The texts allow a change and the session runs no key operation.
    bool canSubmit() const;
    // Empty until a change succeeded.
    const QString& message() const { return message_; }

    // Starts the change when canSubmit() (the confirmation of an earlier change goes), then calls `done` with the
    // session's answer; otherwise does nothing, `done` included.
    void submit(std::function<void(bool succeeded)> done = {});
    // Empties the three texts and the message (the page went away); a change already started still runs.
    void forget();

  signals:
    // Any of the above changed (a text, the session's busy flag, the message).
    void changed();

  private:
    void assign(QString& field, const QString& text);

    VaultSession& session_;
    QString oldPassword_;
    QString newPassword_;
    QString confirmation_;
    QString message_;
};

}  // namespace drovane
