#pragma once
// The screen that fills the main window while the session is not unlocked. Two faces, taken from the session's state
// at every change: the lock face (a vault exists: type the master password or use Touch ID) and the create face (no
// vault: choose the master password of a new one, or connect to a vault in a remote store). The screen only calls
// the session; the session's published state decides what the window shows.
//
// Layers, each centred: the window colour; the workspace strip at the top (WorkspaceStrip, its tiles 24 points
// down); the update button in the bottom leading corner (16 points in); the column: the application's icon (96
// points), the title ("<name> is locked" / "Create the vault for “<name>”"), on the create face the passphrase
// warning, the password card (320 points: "Master password" and, on the create face, a divider and "Confirm
// password", sharing one reveal flag), on the create face the hint, the buttons (Touch ID, "Unlock" / "Create
// vault"), on the create face "Connect an existing vault", and the status area (spinner while busy, else the
// session's last error in red). The column never overlaps the strip: in a window too short to centre it below the
// strip it starts 16 points under the strip, its icon shrunk as far as 48 points where that makes it fit, and left
// out where even that is not enough: the fields and buttons keep their heights at every window size.
//
// Submitting (Return in a field, Return anywhere on the screen, the main button) does nothing while the form is not
// valid or the session is busy; otherwise it clears the session's last error and unlocks or creates with the text of
// "Master password". While the session is busy the fields take no typing and look faded, so that what is typed
// during a check does not join the password being tried; a password that does not unlock stays in its field,
// selected, so that typing replaces it. The fields are emptied and hidden again when the vault unlocks and when the
// workspace changes.
// The first time the screen is shown with a Touch ID slot on a computer that can prompt for Touch ID, it starts one
// Touch ID attempt; being shown again never starts another. Main thread only.
//
// Embedding: the main window makes one whenever the session is not unlocked and deletes it when the session is, so
// every lock starts with a fresh screen. Views built elsewhere come in through Hooks; each absent hook leaves the
// screen's own view (or, for the update button, an empty corner).

#include <QPointer>
#include <QWidget>
#include <functional>

#include "Session/UnlockForm.h"

class QDialog;
class QLabel;
class QVBoxLayout;

namespace drovane {

class Card;
class Divider;
class FlagBinding;
class PasswordInput;
class PillButton;
class UnlockStatus;
class VaultSession;

class UnlockView : public QWidget {
    Q_OBJECT
  public:
    struct Hooks {
        // The workspace switcher; absent: WorkspaceStrip.
        std::function<QWidget*(VaultSession&)> makeWorkspaceStrip;
        // The update button; absent: nothing in that corner.
        std::function<QWidget*()> makeUpdateButton;
        // The sheet that connects this computer to a vault in a remote store, made each time it opens with the
        // screen as its parent and opened window-modal; it closes itself (accept or reject) and is deleted then.
        // Absent: ConnectVaultSheet.
        std::function<QDialog*(VaultSession&, QWidget* parent)> makeConnectSheet;
    };

    static constexpr int formWidth = 320;
    static constexpr int iconSize = 96;
    static constexpr int minimumIconSize = 48;
    static constexpr int columnSpacing = 16;
    static constexpr int columnPadding = 40;
    static constexpr int stripTop = 24;
    static constexpr int cornerPadding = 16;
    static constexpr int hintHeight = 30;

    // `session` must outlive the screen.
    explicit UnlockView(VaultSession& session, Hooks hooks = {}, QWidget* parent = nullptr);
    ~UnlockView() override;

    UnlockForm::Face face() const;
    bool valid() const;
    QString createHint() const;
    bool createHintIsProblem() const;
    bool triedBiometrics() const { return triedBiometrics_; }
    bool isConnecting() const;

    // The parts, for the window and for tests.
    QLabel* iconLabel() const { return icon_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* warningLabel() const { return warning_; }
    PasswordInput* passwordInput() const { return password_; }
    PasswordInput* confirmInput() const { return confirm_; }
    FlagBinding* revealed() const { return revealed_; }
    Card* passwordCard() const { return card_; }
    QLabel* hintLabel() const { return hint_; }
    PillButton* touchIDButton() const { return touchID_; }
    PillButton* mainButton() const { return main_; }
    PillButton* connectButton() const { return connect_; }
    UnlockStatus* status() const { return status_; }
    QWidget* workspaceStrip() const { return strip_; }
    QDialog* connectSheet() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeColumn();
    // Shows the face, texts, enabled states and status the session and the fields call for now.
    void refresh();
    void refreshForm();
    void fitTitle();
    void placeColumn();
    void applyColours();
    void submit();
    // After a failed unlock: the typed password selected in its field, which has the keyboard.
    void offerRetyping();
    void clearForm();
    bool showsTouchID() const;
    void tryTouchIDOnce();
    void openConnectSheet();

    VaultSession& session_;
    Hooks hooks_;
    bool triedBiometrics_ = false;
    QPointer<QDialog> connectSheet_;

    FlagBinding* revealed_;
    QWidget* strip_ = nullptr;
    QVBoxLayout* columnLayer_ = nullptr;  // places the column below the strip
    QWidget* column_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* warning_ = nullptr;
    Card* card_ = nullptr;
    PasswordInput* password_ = nullptr;
    Divider* divider_ = nullptr;
    PasswordInput* confirm_ = nullptr;
    QLabel* hint_ = nullptr;
    PillButton* touchID_ = nullptr;
    PillButton* main_ = nullptr;
    PillButton* connect_ = nullptr;
    UnlockStatus* status_ = nullptr;
};

}  // namespace drovane
