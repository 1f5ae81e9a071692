#pragma once
// The application's self-updater: polls the update server's feed for a newer version, announces a new offer,
// downloads the offered archive, verifies it (size, SHA-256, Ed25519 signature under the build's update key) and
// keeps it for installation. It publishes one state value (UpdateState) that the views render and act on.
//
// Checks run 8 s after start() and then every 21,600 s (automatic checks, skipped while the user setting
// "autoUpdateCheck" is off), and whenever a person asks (check(true)). A build without an update key never checks:
// a manual check only says "Updates are not set up in this build." and announces why (noUpdateKeyTitle and
// noUpdateKeyDetail), since such a build shows no Updates section to read the message in. Server and network failures never reach
// failed: the state falls back to the offer it had, or idle, and a manual check says "Could not check for
// updates: " and why. A download ends in ready, or in failed with the error's text; a failed download leaves no
// file behind. The kept archive stays in the cache folder until the next one replaces it, also across launches.
//
// Installing (from ready) unpacks the kept archive beside the install folder, starts the swap helper and asks the
// application to quit; the helper puts the new folder in place once the program has quit and starts it. A program
// that does not run from a folder it may replace (a build tree, a shared prefix, a folder this user cannot write)
// shows the archive in the file manager and asks the user to unpack it: ready again, with that instruction as the
// message. When the user cancels the quit, the helper is stopped and the update waits in ready, as before.
//
// Nothing needs to test the state before calling: each operation does nothing in a state that does not fit.
// Main thread only; the network and the checks of the archive run on the executor, timers on the scheduler.

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Model/Timestamp.h"
#include "Platform/InstallLayout.h"
#include "Session/Executor.h"
#include "Session/Scheduler.h"
#include "Sync/HTTPClient.h"
#include "Update/AppVersion.h"
#include "Update/SwapHelper.h"
#include "Update/UpdateConnection.h"
#include "Update/UpdateState.h"

namespace drovane {

class AppSettings;
class ApplicationQuit;
class FileReveal;

class UpdateManager : public QObject {
    Q_OBJECT
  public:
    using State = UpdateState;

    // What the updater needs to know of the build and the computer.
    struct Configuration {
        // Base64 of the raw 32-byte Ed25519 key that signs releases; empty when the build carries none.
        std::string publicKey;
        AppVersion currentVersion;
        // Downloads and the kept archive go here (UpdateFiles).
        std::filesystem::path cacheFolder;
        // UpdateBuild::network() in the program; tests point the updater's HTTP session at a stand-in server.
        HTTPSession::Options network;
        // The install folder the program runs from; nullopt when it runs from elsewhere (a build tree), which is
        // then updated by hand.
        std::optional<InstallLayout> installation = std::nullopt;
        // The single-instance lock the running program holds; the swap helper waits for it.
        std::filesystem::path instanceLock = {};

        // This build's key; the version in the install folder's bundle.json when the program runs from one (and
        // "0" when that does not parse), else the version it was built as; AppIdentity::cachesDirectory(), the
        // install folder of /proc/self/exe and AppIdentity::instanceLockURL().
        static Configuration forThisBuild();
    };

    static constexpr double firstCheckDelay = 8;
    static constexpr double checkInterval = 21600;
    static constexpr std::string_view autoUpdateCheckKey = "autoUpdateCheck";  // Boolean, registered true
    static constexpr std::string_view lastRunVersionKey = "lastRunVersion";    // text, rewritten by start()
    static constexpr double announcementSeconds = 3.2;
    // What a manual check announces in a build without an update key.
    static constexpr const char* noUpdateKeyTitle = "This build has no update key";
    static constexpr const char* noUpdateKeyDetail = "Updates come with your package or build.";
    // The message of an installation the user must finish by hand.
    static constexpr const char* manualInstallText =
        "Unpack the update into Drovane's install folder to finish updating.";

    // Registers "autoUpdateCheck" = true (a stored value wins). The settings, scheduler, executor, quit and reveal
    // must outlive the manager.
    UpdateManager(AppSettings& settings, Scheduler& scheduler, Executor& executor, ApplicationQuit& quit,
                  FileReveal& reveal, Configuration configuration, QObject* parent = nullptr);
    // Stops a download under way; its file is deleted by the background work as it ends.
    ~UpdateManager() override;

    const State& state() const { return state_; }
    // When the last check that reached the request came to an end, whatever its outcome.
    std::optional<Timestamp> lastChecked() const { return lastChecked_; }
    // The result of the last manual check (or the instruction an installation leaves); for the General page.
    const std::optional<QString>& message() const { return message_; }
    // The update key; empty when updates are not set up in this build.
    const std::string& publicKey() const { return configuration_.publicKey; }
    // Whether automatic checks run: there is a key and "autoUpdateCheck" is on.
    bool isEnabled() const;
    const AppVersion& currentVersion() const { return configuration_.currentVersion; }
    // The SHA-256 (lower-case hex) of the archive that passed verification; set together with ready.
    const std::optional<std::string>& verifiedDigest() const { return verifiedDigest_; }

    // Clears what an interrupted update left beside the installation (SwapHelper::removeLeftovers), arms the
    // automatic checks and announces an update installed since the last run; only the first call does anything.
    // The main window calls it each time it is shown.
    void start();
    // Asks the feed. Does nothing while busy; see the header comment for what it publishes.
    void check(bool manual);
    // Downloads and verifies the offer of available. From failed it first checks again (as a manual check) and
    // goes on only if that finds an offer. Does nothing in any other state.
    void download();
    // Installs the update of ready and quits (see the header comment); stays installing until the program ends. A
    // failure ends in failed with the error's text and leaves the installed folder as it was. Does nothing in any
    // other state.
    void installAndRelaunch();

  signals:
    void stateChanged();
    void messageChanged();
    void lastCheckedChanged();
    // Asks for the heads-up display: a title and a detail, shown for announcementSeconds.
    void announcement(const QString& title, const QString& detail);

  private:
    friend class DownloadProgressRelay;

    void runCheck(bool manual, std::function<void()> afterwards);
    void finishCheck(bool manual, const State& previous, Outcome<UpdateConnection::FeedAnswer>& answer);
    void startDownload();
    void verifyDownload(const UpdateOffer& offer, Outcome<std::filesystem::path>& download);
    void keepVerified(const UpdateOffer& offer, const std::filesystem::path& file,
                      Outcome<std::optional<std::string>>& verification);
    void applyProgress(int64_t received, int64_t expected);
    void failDownload(const QString& text);
    void swapAndQuit(const State& ready, Outcome<std::filesystem::path>& staged);
    void offerManualInstall(const State& ready);
    void failInstall(const QString& text);
    void announceInstalledUpdate();

    void setState(State state);
    void setMessage(std::optional<QString> message);

    AppSettings& settings_;
    Scheduler& scheduler_;
    Executor& executor_;
    ApplicationQuit& quit_;
    FileReveal& reveal_;
    Configuration configuration_;
    std::shared_ptr<const UpdateConnection> connection_;  // shared with the background work
    std::stop_source stopDownloads_;

    State state_;
    std::optional<Timestamp> lastChecked_;
    std::optional<QString> message_;
    std::optional<std::string> verifiedDigest_;
    std::optional<SwapHelper> swap_;  // while a quit for an installation is asked for
    bool started_ = false;
    ScheduledCall firstCheck_;
    ScheduledCall periodicCheck_;
};

}  // namespace drovane
