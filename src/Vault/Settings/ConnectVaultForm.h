#pragma once
// The state behind the sheet that connects this computer to a vault already kept in a remote store: where the vault
// is (a draft that starts on GitHub; off is not offered), the master password as typed, and the text of the last
// failed attempt. Main thread only.
//
// Connect is possible with a complete draft, a password, a credential for the kinds that need one (GitHub, WebDAV,
// S3) and a session that is not busy. connect() clears the last failure, commits the draft and hands it, the typed
// credential and the password (both exactly as typed) to VaultSession::connectExisting. Success empties the
// password and reports true (the sheet closes); failure keeps the draft and password and shows the session's
// lastError. The session carries an attempt on when the form is gone. The typed credential and password are
// overwritten in memory once they have served (success) and when the form goes; each password the field replaces
// as the user types is too.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Settings/RemoteDraft.h"

namespace drovane {

class VaultSession;

class ConnectVaultForm : public QObject {
    Q_OBJECT
  public:
    // `session` must outlive the form.
    explicit ConnectVaultForm(VaultSession& session, QObject* parent = nullptr);
    ~ConnectVaultForm() override;

    // The draft, edited in place by the form's fields; call edited() after each change.
    RemoteDraft& draft() { return draft_; }
    void edited();
    const QString& password() const { return password_; }
    void setPassword(const QString& password);
    const std::optional<QString>& message() const { return message_; }

    // Whether the kind needs a credential typed before connecting.
    static bool needsSecret(RemoteDraft::Backend backend);
    bool canConnect() const;
    // Starts an attempt when canConnect(); `succeeded` is called with true once the vault is here and unlocked
    // (not called when the form is gone by then).
    void connect(std::function<void()> succeeded);

  signals:
    // After any change of the draft, password, message or of the session's busy flag.
    void changed();

  private:
    VaultSession& session_;
    RemoteDraft draft_;
    QString password_;
    std::optional<QString> message_;
};

}  // namespace drovane
