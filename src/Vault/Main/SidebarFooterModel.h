#pragma once
// What the sidebar footer shows and does, without widgets: its texts and status dot from the session, the sync
// coordinator and the update manager, recomputed at every read (nothing is cached, so they follow the published
// state at once), the menu card's snapshot, and the card's actions carried out through the owners:
//
//   syncNow          the coordinator's syncNow(announce: true), which reports in the heads-up display
//   quickAccess      the application's toggleQuickAccess command (hides a visible panel, else shows it)
//   checkForUpdates  the update manager's manual check
//   workspaces       "settingsTab" = "vault", then the application's openSettings command
//   settings         the openSettings command, with "settingsTab" left as it is
//   lock             the session's lock()
//   quit             the application's quit command
//
// changed() is emitted whenever one of the sources publishes something the footer shows. Main thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "Main/MainMenu.h"
#include "Main/SidebarFooterTexts.h"
#include "Shell/AppMenu.h"

namespace drovane {

class AppSettings;
class SyncCoordinator;
class UpdateManager;
class VaultSession;

class SidebarFooterModel : public QObject {
    Q_OBJECT
  public:
    struct Services {
        VaultSession& session;
        SyncCoordinator& sync;
        UpdateManager& updates;
        AppSettings& settings;
        // Carries out the application's commands (the shell's perform: settings window, quick access, quit).
        std::function<void(AppMenu::Action)> perform;
        // The quick-access hot key's label, read when the card opens.
        std::function<QString()> hotKeyLabel;
        // The phrase after "Synced ", read at each computation.
        SidebarFooterTexts::RelativePhrase relative;
    };

    // The services must outlive the model.
    explicit SidebarFooterModel(Services services, QObject* parent = nullptr);

    QString syncText() const;
    SidebarFooterTexts::SyncDot syncDot() const;
    QString syncHelp() const;
    QString updateText() const;
    // The snapshot for the menu card, taken now.
    MainMenu::Content cardContent() const;

    void perform(MainMenu::Action action);
    // Stores `tab` under "settingsTab" when given, then opens the settings window (which shows the page that key
    // names). A failed write goes to the session's lastError; the window opens all the same.
    void openSettingsTab(std::optional<std::string_view> tab);

  signals:
    void changed();

  private:
    Services services_;
};

}  // namespace drovane
