#pragma once
// The Browsers settings page's state, apart from its widgets: which supported browsers are installed, whether each
// one's native-messaging manifest is missing, in place, or names another copy's host, and whether the bridge has
// served that browser since the program started; the last result or error to show; and whether the browser bridge
// listens.
//
// The bridge listens when the application's own bridge server runs, which `bridgeRunning` answers. The socket file
// alone says nothing: a program that crashed leaves its file behind, and nobody answers on it.
//
// Manifest states are read by refresh() (the page calls it each time it is shown) and after every install and
// removal; a manifest changed by another program shows at the next of these. A browser served for the first time
// shows at once. Main thread only.

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "Bridge/NativeMessagingInstaller.h"

namespace drovane {

class ServedBrowsers;

class BrowserConnections : public QObject {
    Q_OBJECT
  public:
    using Browser = NativeMessagingInstaller::Browser;

    enum class ManifestState {
        missing,      // no manifest file: "Not connected"
        installed,    // a manifest naming this copy's host, which is there to start: "Installed, not connected yet"
        connected,    // that, and the bridge has served the browser since the program started: "Connected"
        stale,        // a manifest whose "path" names another copy's host, which is there
        hostMissing,  // a manifest whose "path" names no program a browser could start
        unreadable,   // a manifest that is not a JSON object with a string "path"
    };
    enum class BridgeState { listening, notRunning };

    // Where browsers are looked for and which host the manifests name; the running program's by default.
    struct Installation {
        std::function<bool(Browser)> isInstalled = NativeMessagingInstaller::isInstalled;
        std::filesystem::path host = NativeMessagingInstaller::hostPath();
    };

    static constexpr const char* noBrowserText = "No supported browser found (Chromium, Chrome, Firefox).";

    // Starts with no states (every browser missing) and no message; call refresh() to read the manifests.
    // `served`, which must outlive this object, tells which browsers the bridge has served; none when it is null.
    BrowserConnections(Installation installation, std::function<bool()> bridgeRunning,
                       const ServedBrowsers* served = nullptr, QObject* parent = nullptr);

    // The installed browsers, in the order Chromium, Google Chrome, Firefox; asked afresh on every call.
    std::vector<Browser> browsers() const;
    // The state refresh() last found; missing for a browser it did not look at.
    ManifestState state(Browser browser) const;
    BridgeState bridgeState() const;
    const std::optional<QString>& message() const { return message_; }

    // Reads the manifest of every installed browser.
    void refresh();
    // Writes the browser's manifest; clears the message, or sets it to the failure's text. Then refresh().
    void install(Browser browser);
    // Deletes the browser's manifest (failures are silent), then refresh(); the message stays.
    void remove(Browser browser);
    void setMessage(std::optional<QString> message);

    static QString displayName(Browser browser);
    static QString statusText(ManifestState state);
    static QString bridgeText(BridgeState state);
    // "Remove <display name> connection".
    static QString removeHelp(Browser browser);

  signals:
    // The states, the message or the list of browsers may have changed.
    void changed();

  private:
    Installation installation_;
    std::function<bool()> bridgeRunning_;
    const ServedBrowsers* served_;
    std::map<Browser, ManifestState> states_;
    std::optional<QString> message_;
};

}  // namespace drovane
