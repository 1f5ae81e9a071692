#pragma once
// The Vault page of the settings window: the workspaces (WorkspaceManager), where the active vault lives (its path,
// and a button that opens the folder in the file manager), a replay of the welcome introduction, and About: the
// version, the item count, the plain-JSON export (ItemExportFlow, only while unlocked) and the open-source notices.
// It keeps no vault data: every value is read from the session again when the session announces a change. The page
// is 590 high plus 36 for each workspace and follows the list. Main thread only.

#include <QString>
#include <filesystem>
#include <functional>

#include "UI/Settings/SettingsPage.h"

class QLabel;

namespace drovane {

class FileReveal;
class ItemExportFlow;
class PathField;
class PillButton;
class VaultSession;
class WorkspaceManager;

class VaultSettings : public SettingsPage {
    Q_OBJECT
  public:
    struct Services {
        VaultSession& session;
        FileReveal& reveal;  // shows the exported file
        // Opens a folder or a file with the desktop's default application; the outcome is not reported.
        std::function<void(const std::filesystem::path&)> open;
        // Brings the main window to the front, making it when there is none.
        std::function<void()> openMainWindow;
        QString version;                    // as VaultPageRules::versionText gives it
        std::filesystem::path noticesFile;  // opened by "Licenses" when it exists; may be empty
    };

    explicit VaultSettings(Services services, QWidget* parent = nullptr);

    WorkspaceManager* workspaceManager() const { return workspaces_; }
    PathField* folderField() const { return folder_; }
    PillButton* openFolderButton() const { return openFolder_; }
    PillButton* playButton() const { return play_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* itemCountLabel() const { return itemCount_; }
    PillButton* exportButton() const { return export_; }
    PillButton* licensesButton() const { return licenses_; }
    ItemExportFlow& exportFlow() const { return *exportFlow_; }

  private:
    QWidget* locationSection();
    QWidget* welcomeSection();
    QWidget* aboutSection();
    void refresh();
    void play();
    void openNotices();

    Services services_;
    WorkspaceManager* workspaces_;
    PathField* folder_;
    PillButton* openFolder_;
    PillButton* play_;
    QLabel* version_;
    QLabel* itemCount_;
    PillButton* export_;
    PillButton* licenses_;
    ItemExportFlow* exportFlow_;
};

}  // namespace drovane
