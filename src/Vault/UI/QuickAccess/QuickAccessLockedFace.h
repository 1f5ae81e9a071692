#pragma once
// The quick-access card while the vault is locked or absent. Locked: the lock glyph, a masked field "Master password
// to unlock" (16 points) whose Return unlocks, a "Touch ID" button when the vault has a Touch ID slot, and a busy
// indicator that keeps its place; below them, in red, why the last unlock started here failed, with the password that
// failed selected in the field, so that typing replaces it. The field follows the model's password both ways, so when
// the model wipes it (the panel was hidden) the field is emptied too. Before the first vault: "No vault yet" and
// where to make one, with "Open Drovane" (the keyboard's, so Return presses it), which brings up the main window.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace drovane {

class BusyIndicator;
class ElidedLabel;
class PillButton;
class QuickAccessModel;

class QuickAccessLockedFace : public QWidget {
    Q_OBJECT
  public:
    explicit QuickAccessLockedFace(QuickAccessModel& model, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    PillButton* touchIDButton() const { return touchID_; }
    BusyIndicator* busyIndicator() const { return busy_; }
    ElidedLabel* error() const { return error_; }
    // Before the first vault.
    QLabel* noVaultTitle() const { return noVaultTitle_; }
    QLabel* noVaultMessage() const { return noVaultMessage_; }
    PillButton* openMainWindowButton() const { return openMainWindow_; }
    // Whether it shows the way to the main window rather than the master-password field.
    bool showsNoVault() const;
    // What takes the keyboard when the face is shown: the field, or before the first vault the button.
    QWidget* focusTarget() const;

    void refresh();

  private:
    QWidget* makePasswordRow();
    QWidget* makeNoVaultRow();
    void applyColours();

    QuickAccessModel& model_;
    QWidget* passwordRow_;
    QLineEdit* field_;
    PillButton* touchID_;
    BusyIndicator* busy_;
    ElidedLabel* error_;
    QWidget* noVaultRow_;
    class Icon* noVaultGlyph_;
    QLabel* noVaultTitle_;
    QLabel* noVaultMessage_;
    PillButton* openMainWindow_;
};

}  // namespace drovane
