#pragma once
// The Sync page of the settings window: the sync method of the open vault (chooser and fields), Test, Save and
// Sync now, the synchroniser's status line with the older copies the last sync sent (SyncCoordinator::olderCopiesSent,
// whole) and the outcome of the last Test or Save under it, and, while a method
// is stored, which categories this computer synchronises. The method form's logic is SyncMethodForm's; the page
// shows it and the synchroniser's published state and recomputes its height (SyncPageRules, or more when this
// desktop's rows need it) at every change.
// While the vault is not unlocked the synchroniser knows no method (it lives in the vault), so the page shows none:
// it says that the sync settings show once the vault is unlocked, never that sync is off.
// Each time the page comes on screen the draft becomes the stored method again. Main thread only.

#include <functional>
#include <vector>

#include "Model/Timestamp.h"
#include "UI/Settings/SettingsPage.h"

class QAbstractButton;
class QLabel;

namespace drovane {

class Icon;
class PillButton;
class RemoteDraftFields;
class SettingsSection;
class SettingsSwitch;
class SyncCoordinator;
class SyncMethodForm;
class VaultSession;

class SyncSettings : public SettingsPage {
    Q_OBJECT
  public:
    // `session` and `sync` (the session's synchroniser) must outlive the page. `now` is the wall clock the status
    // line's "Synced <time ago>" counts from.
    SyncSettings(VaultSession& session, SyncCoordinator& sync, std::function<Timestamp()> now = &drovane::now,
                 QWidget* parent = nullptr);

    // The height the page's rules give for what it shows now (SyncPageRules::pageHeight); the page is that high
    // unless its rows need more.
    int ruleHeight() const;

    // The parts, for tests.
    SyncMethodForm& form() const { return *form_; }
    RemoteDraftFields& fields() const { return *fields_; }
    PillButton* testButton() const { return test_; }
    PillButton* saveButton() const { return save_; }
    PillButton* syncNowButton() const { return syncNow_; }
    Icon* statusIcon() const { return statusIcon_; }
    QLabel* statusLabel() const { return status_; }
    // The older copies the last sync sent, in words; hidden while there are none.
    QLabel* noticeLabel() const { return notice_; }
    QLabel* messageLabel() const { return message_; }
    // Beside the message: a warning glyph in red for a failure, a check in green for a success.
    Icon* messageIcon() const { return messageIcon_; }
    SettingsSection* whatToSync() const { return whatToSync_; }
    // The method; hidden while the vault is locked, as are the buttons and the status line.
    SettingsSection* methodSection() const { return method_; }
    // What the page says while the vault is locked, in place of the buttons; hidden while it is unlocked.
    QLabel* lockedNote() const { return lockedNote_; }
    SettingsSwitch* uncategorizedToggle() const { return uncategorized_; }
    // One toggle per category, in the session's order.
    const std::vector<SettingsSwitch*>& categoryToggles() const { return categoryToggles_; }
    QLabel* overridesLabel() const { return overrides_; }
    PillButton* resetButton() const { return reset_; }

    // The stored method becomes the draft again (a typed secret goes) and the last Test or Save message goes.
    void forgetViewState() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    SettingsSection* makeMethodSection();
    SettingsSection* makeControlsSection();
    SettingsSection* makeWhatToSyncSection();
    // Replaces the "What to sync" section with one for the categories of now (it is the page's last section).
    void rebuildWhatToSync();
    void refresh();
    void refreshStatus();
    void refreshWhatToSync();
    int contentHeight() const;

    VaultSession& session_;
    SyncCoordinator& sync_;
    std::function<Timestamp()> now_;
    SyncMethodForm* form_;
    RemoteDraftFields* fields_ = nullptr;
    PillButton* test_ = nullptr;
    PillButton* save_ = nullptr;
    PillButton* syncNow_ = nullptr;
    Icon* statusIcon_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* noticeRow_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* message_ = nullptr;
    Icon* messageIcon_ = nullptr;
    QWidget* messageRow_ = nullptr;
    SettingsSection* method_ = nullptr;
    SettingsSection* controls_ = nullptr;
    QWidget* buttonsRow_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* lockedNote_ = nullptr;
    SettingsSection* whatToSync_ = nullptr;
    SettingsSwitch* uncategorized_ = nullptr;
    std::vector<SettingsSwitch*> categoryToggles_;
    QWidget* overridesRow_ = nullptr;
    QLabel* overrides_ = nullptr;
    PillButton* reset_ = nullptr;
};

}  // namespace drovane
