#pragma once
// The Browsers settings page: for each installed supported browser, whether its native-messaging manifest is in
// place (with Install, or Remove and Reinstall) and whether the bridge has served it; whether the browser bridge
// listens; the last result or error; and
// where the unpacked extension lies, with buttons to copy its path or show it in the file manager. The states are
// read again each time the page is shown and after every install and removal (BrowserConnections). 560 high.
// Main thread only.

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "Settings/BrowserConnections.h"
#include "UI/Settings/SettingsPage.h"

class QLabel;

namespace drovane {

class BrowserRow;
class ExtensionFolderRow;
class SettingsSection;
class StatusLine;

class BrowserSettings : public SettingsPage {
    Q_OBJECT
  public:
    static constexpr int height = 560;

    struct Services {
        BrowserConnections::Installation installation;
        // Whether the application's own bridge server runs.
        std::function<bool()> bridgeRunning;
        // The browsers it has served; none when null. Outlives the page.
        const ServedBrowsers* servedBrowsers = nullptr;
        // The unpacked extension's folder (BrowserIntegration::extensionDistURL).
        std::function<std::optional<std::filesystem::path>()> extensionFolder;
        // Shows a folder in the file manager; false when that failed.
        std::function<bool(const std::filesystem::path&)> openFolder;
    };

    explicit BrowserSettings(Services services, QWidget* parent = nullptr);

    BrowserConnections& connections() { return connections_; }
    // Reads the manifests and the extension folder again.
    void refresh();

    BrowserRow* row(BrowserConnections::Browser browser) const { return rows_.at(browser); }
    QLabel* noBrowserText() const { return noBrowser_; }
    StatusLine* bridgeStatus() const { return bridgeStatus_; }
    QLabel* messageText() const { return message_; }

    // The message of the last connection attempt goes.
    void forgetViewState() override;
    SettingsSection* extensionSection() const { return extensionSection_; }
    // The folders for Chromium and Chrome, and for Firefox; hidden when the build has no extension files.
    ExtensionFolderRow* folderRow(size_t index) const { return folderRows_.at(index); }
    QLabel* extensionText() const { return extensionText_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showConnections();
    void showExtension();
    void copyPath(const std::filesystem::path& path);
    void open(const std::filesystem::path& path);

    Services services_;
    BrowserConnections connections_;
    SettingsSection* connectionSection_;
    std::map<BrowserConnections::Browser, BrowserRow*> rows_;
    QLabel* noBrowser_;
    StatusLine* bridgeStatus_;
    QLabel* message_;
    SettingsSection* extensionSection_;
    std::array<ExtensionFolderRow*, 2> folderRows_;
    QLabel* extensionText_;
};

}  // namespace drovane
