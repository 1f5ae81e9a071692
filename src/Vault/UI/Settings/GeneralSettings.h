#pragma once
// The General settings page: how long the vault stays unlocked while the user is idle, when concealed copies leave
// the clipboard, whether the program starts at login, the update checks (only in a build with an update key), the
// global hot key with its recorder, and auto-type. Every choice is written at once (to the user settings, the
// autostart entry or the hot key); there is no save step. A write that fails puts the control back to what is stored
// and says why under the section.
//
// The page's height follows GeneralPageRules::height for the auto-type and hot-key switches, the hot key's conflict
// and the Updates section, and is set again whenever one of them changes. Main thread only; everything passed in
// must outlive the page.

#include <functional>

#include "Settings/AutostartEntry.h"
#include "UI/Settings/SettingsPage.h"

class QLabel;

namespace drovane {

class AppSettings;
class Dropdown;
class HotKey;
class PillButton;
class SettingsSection;
class SettingsSwitch;
class ShortcutRecorder;
class StatusLine;
class UpdateManager;

class GeneralSettings : public SettingsPage {
    Q_OBJECT
  public:
    struct Services {
        AppSettings& settings;
        UpdateManager& updates;
        HotKey& hotKey;
        AutostartEntry autostart;
        // Whether auto-type can type into other applications on this desktop (AutoType::isAvailable); asked when the
        // page is made, when auto-type is switched, and each time the program becomes active again.
        std::function<bool()> autoTypeAvailable;
        // What auto-type needs where it is not available (AutoType::requirementText).
        QString autoTypeRequirement;
        // The program runs through XWayland on a Wayland desktop (DesktopSession::runsThroughXWayland): the Quick
        // Access section says that the shortcut and auto-type reach X11 applications only.
        bool throughXWayland = false;
    };

    explicit GeneralSettings(Services services, QWidget* parent = nullptr);

    Dropdown* lockAfter() const { return lockAfter_; }
    Dropdown* clearClipboard() const { return clearClipboard_; }
    SettingsSwitch* startAtLogin() const { return startAtLogin_; }
    SettingsSection* generalSection() const { return generalSection_; }
    SettingsSection* updatesSection() const { return updatesSection_; }  // null without an update key
    SettingsSwitch* autoUpdate() const { return autoUpdate_; }
    QLabel* versionLabel() const { return versionLabel_; }
    PillButton* checkNow() const { return checkNow_; }
    SettingsSection* quickAccessSection() const { return quickAccessSection_; }
    SettingsSwitch* hotKeySwitch() const { return hotKeySwitch_; }
    QWidget* shortcutRow() const { return shortcutRow_; }
    ShortcutRecorder* recorder() const { return recorder_; }
    StatusLine* conflictNotice() const { return conflictNotice_; }
    SettingsSwitch* autoTypeSwitch() const { return autoTypeSwitch_; }
    StatusLine* autoTypeStatus() const { return autoTypeStatus_; }
    StatusLine* xwaylandNote() const { return xwaylandNote_; }  // null unless throughXWayland

  private:
    void buildGeneralSection();
    void buildUpdatesSection();
    void buildQuickAccessSection();
    // Writes with `write`; when it throws, shows the error under `section` and puts the controls back.
    void tryWrite(SettingsSection* section, const std::function<void()>& write);
    // The note of `section`: the failure when it is the section of the last failed write, else `usual`.
    void setNote(SettingsSection* section, const QString& usual);
    void showSettings();
    void showUpdates();
    void showQuickAccess();

    Services services_;
    bool autoTypeAvailable_ = false;
    // The last write that failed, shown as the note of its section until a write succeeds.
    SettingsSection* failedSection_ = nullptr;
    QString failure_;

    SettingsSection* generalSection_ = nullptr;
    Dropdown* lockAfter_ = nullptr;
    Dropdown* clearClipboard_ = nullptr;
    SettingsSwitch* startAtLogin_ = nullptr;

    SettingsSection* updatesSection_ = nullptr;
    SettingsSwitch* autoUpdate_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    PillButton* checkNow_ = nullptr;

    SettingsSection* quickAccessSection_ = nullptr;
    SettingsSwitch* hotKeySwitch_ = nullptr;
    QWidget* shortcutRow_ = nullptr;
    ShortcutRecorder* recorder_ = nullptr;
    StatusLine* conflictNotice_ = nullptr;
    SettingsSwitch* autoTypeSwitch_ = nullptr;
    QWidget* autoTypeStatusRow_ = nullptr;
    StatusLine* autoTypeStatus_ = nullptr;
    StatusLine* xwaylandNote_ = nullptr;
};

}  // namespace drovane
