#pragma once
// A plain lock and create screen, the stand-in the shell shows until the full one is part of the program. With no
// vault it creates one (a master password of at least minimumPasswordLength characters, typed twice); with a locked
// vault it unlocks it. It follows the session: busy disables the form, lastError is shown beneath it, and the
// fields are emptied once a password has been handed over. Main thread only.

#include <QWidget>

class QLabel;

namespace drovane {

class PasswordInput;
class PillButton;
class VaultSession;

class BasicUnlockForm : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumPasswordLength = 8;

    explicit BasicUnlockForm(VaultSession& session, QWidget* parent = nullptr);

    bool isCreating() const { return creating_; }
    PasswordInput* passwordField() const { return password_; }
    PasswordInput* confirmationField() const { return confirmation_; }
    PillButton* submitButton() const { return submit_; }
    QLabel* errorLabel() const { return error_; }

  private:
    void follow();
    bool canSubmit() const;
    void submit();

    VaultSession& session_;
    bool creating_ = false;
    QLabel* title_;
    QLabel* detail_;
    PasswordInput* password_;
    PasswordInput* confirmation_;
    PillButton* submit_;
    QLabel* error_;
};

}  // namespace drovane
