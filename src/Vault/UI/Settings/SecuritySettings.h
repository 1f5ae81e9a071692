#pragma once
// The Security page of the settings window: Touch ID for the open vault, the master password change, and the
// auto-lock sources this desktop lacks. What it offers follows the session (SecurityPageRules), recomputed whenever
// the session's state, Touch ID flag, busy flag or error changes; the password change is a PasswordChangeForm.
// Below the sections: the form's confirmation in the secondary colour. Why the page's own last action failed (the
// session's lastError as that action left it) stands in red in that action's section, under the row of its button.
// That error names one attempt: it goes when an action is tried again or the page is forgotten (the window closed,
// the vault locked), and it is told here only, never on the main window's bar (ActionFailures::beginElsewhere).
//
// Touch ID: "Turn off" removes the vault's Touch ID slot at once (a failure becomes lastError and the row stays);
// "Turn on" asks for the master password in a window-modal dialog ("Enable" hands it to
// VaultSession::enableTouchID, "Cancel" forgets it). On a computer without the hardware, as every Linux computer
// is, the page leaves the section out: it opens with the master password only.
// The screen-capture switch is not shown: this desktop has no way to keep windows out of captures. The page is
// 540 high at most, shown as high as its sections need. Main thread only.

#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "UI/Settings/SettingsPage.h"

class QInputDialog;
class QLabel;

namespace drovane {

class FlagBinding;
class PasswordChangeForm;
class PasswordInput;
class PillButton;
class SettingsSection;
class VaultSession;

class SecuritySettings : public SettingsPage {
    Q_OBJECT
  public:
    // `session` must outlive the page.
    explicit SecuritySettings(VaultSession& session, QWidget* parent = nullptr);

    PasswordChangeForm& passwordForm() const { return *form_; }
    // Hidden where the computer has no Touch ID.
    SettingsSection* touchIDSection() const { return touchID_; }
    SettingsSection* passwordSection() const { return password_; }
    // Null when every auto-lock source works here.
    SettingsSection* autoLockSection() const { return autoLock_; }
    PillButton* turnOffButton() const { return turnOff_; }
    PillButton* turnOnButton() const { return turnOn_; }
    PasswordInput* oldPasswordInput() const { return oldInput_; }
    PasswordInput* newPasswordInput() const { return newInput_; }
    PasswordInput* confirmationInput() const { return confirmInput_; }
    QLabel* hintLabel() const { return hint_; }
    PillButton* changeButton() const { return change_; }
    QLabel* messageLabel() const { return message_; }
    // The error of the last failed action: in the Touch ID section after a Touch ID action, else under the password
    // change.
    QLabel* errorLabel() const { return failed_ == Action::touchID ? touchIDError_ : passwordError_; }
    // The Touch ID password dialog while it is open, else null.
    QInputDialog* touchIDDialog() const;

    // Empties the three password fields and the confirmation, hides what was revealed and closes the Touch ID
    // password dialog.
    void forgetViewState() override;

  private:
    enum class Action { touchID, passwordChange };

    void buildTouchID();
    void buildPassword();
    void buildAutoLock();
    void refresh();
    void refreshForm();
    void turnOffTouchID();
    void askTouchIDPassword();
    void changePassword();
    void enableTouchID(const QString& password);
    // An action of the page starts: the error of the one before goes. Returns the `done` that takes the action's
    // answer (on failure, the session's lastError becomes the page's error, shown with `action`).
    std::function<void(bool)> startAction(Action action);

    VaultSession& session_;
    PasswordChangeForm* form_;
    SettingsSection* touchID_;
    QLabel* touchIDLockedRow_;
    QWidget* enabledRow_;
    QWidget* offRow_;
    QLabel* offNote_;
    PillButton* turnOff_;
    PillButton* turnOn_;
    SettingsSection* password_;
    QLabel* passwordLockedRow_;
    std::vector<QWidget*> passwordRows_;
    PasswordInput* oldInput_;
    PasswordInput* newInput_;
    PasswordInput* confirmInput_;
    QLabel* hint_;
    PillButton* change_;
    SettingsSection* autoLock_ = nullptr;
    QLabel* message_;
    QLabel* touchIDError_;
    QLabel* passwordError_;
    std::optional<QString> actionError_;      // why the page's last action failed
    Action failed_ = Action::passwordChange;  // the action actionError_ belongs to
    QPointer<QInputDialog> dialog_;
    FlagBinding* revealed_ = nullptr;
};

}  // namespace drovane
