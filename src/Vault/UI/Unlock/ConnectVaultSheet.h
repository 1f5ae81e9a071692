#pragma once
// The sheet through which a computer without a vault joins one that already lives in a remote store: where the
// vault is (the sync-method form without "Off"), the vault's master password, and Connect. The lock screen opens it
// window-modal from its create face. ConnectVaultForm holds its state and rules; Connect hands everything to the
// session (VaultSession::connectExisting), which downloads the vault here, unlocks it and keeps syncing with that
// remote. Success closes the sheet (accept); a failure shows the session's text in red under the form and keeps
// what was typed. Cancel and Escape close it at once (reject), also while an attempt runs, which the session then
// carries on. Return connects only while Connect is enabled. 520 x 520. Main thread only.

#include <QDialog>

class QLabel;

namespace drovane {

class ConnectVaultForm;
class PasswordInput;
class PillButton;
class RemoteDraftFields;
class VaultSession;

class ConnectVaultSheet : public QDialog {
    Q_OBJECT
  public:
    static constexpr int size = 520;

    // `session` must outlive the sheet.
    explicit ConnectVaultSheet(VaultSession& session, QWidget* parent = nullptr);

    // The parts, for tests.
    ConnectVaultForm& form() const { return *form_; }
    RemoteDraftFields& fields() const { return *fields_; }
    PasswordInput* passwordInput() const { return password_; }
    QLabel* messageLabel() const { return message_; }
    PillButton* cancelButton() const { return cancel_; }
    PillButton* connectButton() const { return connect_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QWidget* makeForm(const VaultSession& session);
    QWidget* makeBar();
    void refresh();
    void connectVault();

    ConnectVaultForm* form_;
    RemoteDraftFields* fields_ = nullptr;
    PasswordInput* password_ = nullptr;
    QLabel* message_ = nullptr;
    PillButton* cancel_ = nullptr;
    PillButton* connect_ = nullptr;
};

}  // namespace drovane
