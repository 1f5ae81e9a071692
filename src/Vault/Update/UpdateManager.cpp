/*
 * Drives the updater's states on the main thread: each step sets a state, hands its slow part to
 * the executor and takes the outcome in a completion that moves on to the next state. A check runs
 * from runCheck through the feed fetch to finishCheck. A download runs from startDownload through
 * verifyDownload to keepVerified, which stores the digest and enters ready. An install runs from
 * installAndRelaunch through Installer::stage to swapAndQuit, which launches the swap helper and
 * asks the application to quit. The background lambdas capture copies and the shared connection,
 * while the completions reach members through this.
 */
#include "Update/UpdateManager.h"

#include <QPointer>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

#include "AppIdentity.h"
#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "Session/ApplicationQuit.h"
#include "Session/FileReveal.h"
#include "Update/DownloadProgressRelay.h"
#include "Update/FolderRemoval.h"
#include "Update/Installer.h"
#include "Update/UpdateBuild.h"
#include "Update/UpdateError.h"
#include "Update/UpdateFeed.h"
#include "Update/UpdateFiles.h"
#include "Update/UpdateVerification.h"

namespace drovane {

namespace {

constexpr const char* logCategory = "update";

void log(SyncLog::Level level, const std::string& message) { SyncLog::write(level, logCategory, message); }

// Rethrows the stored exception only to read its what() text; anything not derived from
// std::exception gets a fixed description.
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

QString versionText(const AppVersion& version) { return QString::fromStdString(version.description()); }

// Any answer of the feed but 200 and 404, described for the user.
std::runtime_error badServerResponse(int status) {
    return std::runtime_error("The update server sent a bad response (HTTP status " + std::to_string(status) + ").");
}

}  // namespace

// When the program runs from an install folder, the version comes from that installation's bundle,
// so the build version is used only without one.
UpdateManager::Configuration UpdateManager::Configuration::forThisBuild() {
    std::optional<InstallLayout> installation = InstallLayout::current();
    AppVersion version = UpdateBuild::version();
    if (installation) {
        const auto bundle = installation->bundle();
        const auto parsed = bundle ? AppVersion::parse(bundle->version) : std::nullopt;
        // A missing bundle and an unparsable bundle version both end in "0"; the build version is
        // not consulted then.
        version = parsed ? *parsed : *AppVersion::parse("0");
    }
    return {std::string(UpdateBuild::publicKey()),
            std::move(version),
            AppIdentity::cachesDirectory(),
            UpdateBuild::network(),
            std::move(installation),
            AppIdentity::instanceLockURL()};
}

UpdateManager::UpdateManager(AppSettings& settings, Scheduler& scheduler, Executor& executor, ApplicationQuit& quit,
                             FileReveal& reveal, Configuration configuration, QObject* parent)
    : QObject(parent),
      settings_(settings),
      scheduler_(scheduler),
      executor_(executor),
      quit_(quit),
      reveal_(reveal),
      configuration_(std::move(configuration)),
      connection_(std::make_shared<const UpdateConnection>(configuration_.network)) {
    settings_.defaults().registerDefaults({{std::string(autoUpdateCheckKey), true}});
}

// Only downloads take this token: checks, verification and staging under way are not stopped here.
UpdateManager::~UpdateManager() { stopDownloads_.request_stop(); }

bool UpdateManager::isEnabled() const { return !publicKey().empty() && settings_.boolean(autoUpdateCheckKey, true); }

void UpdateManager::start() {
    // start is called on every showing of the main window, so without this guard leftovers would
    // be scanned and the timers armed again each time.
    if (started_) return;
    started_ = true;
    // An update a crash or a kill interrupted left a whole installation in place; what it left beside it goes.
    if (configuration_.installation) SwapHelper::removeLeftovers(*configuration_.installation);
    announceInstalledUpdate();
    // Scheduled calls go through check(false), so they do nothing while updates are off or while
    // another check, download or install is busy.
    firstCheck_ = scheduler_.callAfter(firstCheckDelay, [this] { check(false); });
    periodicCheck_ = scheduler_.callEvery(checkInterval, [this] { check(false); });
}

void UpdateManager::announceInstalledUpdate() {
    const AppVersion& current = currentVersion();
    // With no stored version, as on a first run, nothing is announced; the current version is
    // still stored below.
    if (auto stored = settings_.string(lastRunVersionKey)) {
        auto last = AppVersion::parse(*stored);
        // Only an upgrade is announced. An equal version or a downgrade, such as stored 1.4
        // against current 1.3, stays silent, as does stored text that does not parse.
        if (last && *last < current)
            emit announcement(QStringLiteral("Drovane updated"),
                              QStringLiteral("Now on version ") + versionText(current));
    }
    try {
        settings_.set(lastRunVersionKey, current.description());
    } catch (const std::exception& e) {
        // Nothing else depends on it: the announcement may then show once more at the next start.
        log(SyncLog::Level::error, std::string("cannot store the running version: ") + e.what());
    }
}

void UpdateManager::check(bool manual) { runCheck(manual, {}); }

void UpdateManager::runCheck(bool manual, std::function<void()> afterwards) {
    if (publicKey().empty()) {
        if (!manual) return;
        setMessage(QStringLiteral("Updates are not set up in this build."));
        // Such a build has no Updates section on the General page to show the message: say it where it was asked.
        emit announcement(QString::fromUtf8(noUpdateKeyTitle), QString::fromUtf8(noUpdateKeyDetail));
        return;
    }
    if (!manual && !isEnabled()) return;
    if (state_.isBusy()) return;
    if (manual) setMessage(std::nullopt);
    // The state before checking is kept so that finishCheck can fall back to an offer not yet
    // taken up, which setState(checking) would otherwise lose.
    State previous = state_;
    setState(State::checking());
    // The background work copies the shared connection and the version, so it reads no member of
    // the manager. The completion runs finishCheck and then the follow-up of a retried download.
    executor_.run(
        this, manual ? WorkPriority::userInitiated : WorkPriority::utility,
        [connection = connection_, version = currentVersion()] { return connection->fetchFeed(version); },
        [this, manual, previous, afterwards](Outcome<UpdateConnection::FeedAnswer> answer) {
            finishCheck(manual, previous, answer);
            if (afterwards) afterwards();
        });
}

void UpdateManager::finishCheck(bool manual, const State& previous, Outcome<UpdateConnection::FeedAnswer>& answer) {
    // 404 and failures keep an offer the user has not taken up yet.
    const State fallback = previous.is(State::Kind::available) ? previous : State::idle();
    try {
        const UpdateConnection::FeedAnswer& feed = answer.value();
        if (feed.status == 200) {
            if (auto offer = UpdateFeed::parse(feed.body, currentVersion(), false)) {
                // Only a version other than the offer already shown is announced, so periodic
                // checks that find the same release stay quiet; the offer is replaced either way.
                const bool known = previous.is(State::Kind::available) && previous.offer()->version == offer->version;
                if (!known)
                    emit announcement(QStringLiteral("Update available"), QStringLiteral("Drovane ") +
                                                                              versionText(offer->version) +
                                                                              QStringLiteral(" is ready to download"));
                log(SyncLog::Level::info, "update available: " + offer->version.description());
                setState(State::available(std::move(*offer)));
            } else {
                // The feed answered 200 but parse found no newer offer, so an earlier offer is
                // dropped here, unlike with 404.
                setState(State::idle());
                if (manual)
                    setMessage(QStringLiteral("You're up to date (") + versionText(currentVersion()) +
                               QStringLiteral(")."));
            }
        } else if (feed.status == 404) {
            setState(fallback);
            if (manual) setMessage(QStringLiteral("You're up to date."));
        } else {
            // Thrown so that it lands in the catch below: any other status is handled like a
            // network failure and falls back without entering failed.
            throw badServerResponse(feed.status);
        }
    } catch (...) {
        const QString description = describe(std::current_exception());
        setState(fallback);
        log(SyncLog::Level::error, "update check failed: " + description.toStdString());
        if (manual) setMessage(QStringLiteral("Could not check for updates: ") + description);
    }
    // Set after every outcome, failures included; a check dropped before reaching the executor
    // never gets here.
    lastChecked_ = now();
    emit lastCheckedChanged();
}

void UpdateManager::download() {
    if (state_.is(State::Kind::failed)) {
        // A retry asks the server again: the offer may have changed or gone since the failure.
        runCheck(true, [this] { startDownload(); });
        return;
    }
    startDownload();
}

void UpdateManager::startDownload() {
    if (!state_.is(State::Kind::available)) return;
    // Copied because setState replaces state_, which owns the offer this reference points into.
    const UpdateOffer offer = *state_.offer();
    setState(State::downloading(offer, 0));
    // Progress travels through the shared relay; applyProgress drops any report that arrives after
    // the state has left downloading.
    auto relay = std::make_shared<DownloadProgressRelay>(this);
    executor_.run(
        this, WorkPriority::userInitiated,
        [connection = connection_, offer, version = currentVersion(), folder = configuration_.cacheFolder, relay,
         stop = stopDownloads_.get_token()] {
            // Earlier downloads in the cache folder are cleared on the worker thread, just before
            // the new download starts.
            UpdateFiles::removeLeftoverDownloads(folder);
            return connection->download(
                offer, version, folder,
                [relay](int64_t received, int64_t expected) { relay->report(received, expected); }, stop);
        },
        [this, offer](Outcome<std::filesystem::path> download) { verifyDownload(offer, download); });
}

void UpdateManager::applyProgress(int64_t received, int64_t expected) {
    if (!state_.is(State::Kind::downloading)) return;
    // Without a known size, the largest allowed download is the divisor. For example, 50 of 200
    // bytes gives 0.25, and a server that sends more than it announced is held at 1.0.
    const double whole = static_cast<double>(expected > 0 ? expected : UpdateFeed::maxDownloadBytes);
    setState(State::downloading(*state_.offer(), std::min(1.0, static_cast<double>(received) / whole)));
}

void UpdateManager::verifyDownload(const UpdateOffer& offer, Outcome<std::filesystem::path>& download) {
    // A failed download goes straight to failed, without the verification step.
    if (!download.succeeded()) return failDownload(describe(download.error()));
    const std::filesystem::path file = download.value();
    executor_.run(
        this, WorkPriority::userInitiated,
        [file, offer, key = publicKey()] { return UpdateVerification::verifyFile(file, offer, key); },
        [this, offer, file](Outcome<std::optional<std::string>> verification) {
            keepVerified(offer, file, verification);
        });
}

void UpdateManager::keepVerified(const UpdateOffer& offer, const std::filesystem::path& file,
                                 Outcome<std::optional<std::string>>& verification) {
    try {
        // A file that cannot be read is left where it is; the next download clears it away.
        const std::optional<std::string> digest = verification.value();
        if (!digest) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            throw UpdateError::badSignature();
        }
        const std::filesystem::path kept =
            UpdateFiles::keep(file, UpdateFiles::keptName(offer.version), configuration_.cacheFolder);
        // The only place the digest is set; it is stored before ready so that installAndRelaunch
        // can hand it to the installer.
        verifiedDigest_ = digest;
        setState(State::ready(offer, kept));
    } catch (...) {
        failDownload(describe(std::current_exception()));
    }
}

void UpdateManager::failDownload(const QString& text) {
    log(SyncLog::Level::error, "update download failed: " + text.toStdString());
    setState(State::failed(text));
}

void UpdateManager::installAndRelaunch() {
    if (!state_.is(State::Kind::ready)) return;
    // A copy of ready is kept because setState(installing) replaces it, and both the manual
    // install and a cancelled quit restore it.
    const State ready = state_;
    setState(State::installing());
    const std::optional<InstallLayout>& installation = configuration_.installation;
    // This exit leaves installing at once: a folder that cannot be replaced goes back to ready,
    // with the instruction as the message.
    if (!installation || !installation->isReplaceable()) return offerManualInstall(ready);
    // Without a digest nothing is staged, and the state ends in failed with the bad-signature
    // text.
    if (!verifiedDigest_) return failInstall(QString::fromStdString(UpdateError::badSignature().what()));
    executor_.run(
        this, WorkPriority::userInitiated,
        [archive = ready.file(), digest = *verifiedDigest_, installation = *installation,
         version = ready.offer()->version.description()] {
            return Installer::stage(archive, digest, installation, version);
        },
        [this, ready](Outcome<std::filesystem::path> staged) { swapAndQuit(ready, staged); });
}

void UpdateManager::swapAndQuit(const State& ready, Outcome<std::filesystem::path>& staged) {
    try {
        // value() throws when staging failed, so a staging error and a launch error both land in
        // the catch.
        swap_.emplace(SwapHelper::launch(configuration_.instanceLock, *configuration_.installation, staged.value()));
    } catch (...) {
        const QString description = describe(std::current_exception());
        // Only a launch failure leaves a staged folder behind; a failed staging has nothing here
        // to remove.
        if (staged.succeeded()) FolderRemoval::removeAll(staged.value());
        return failInstall(description);
    }
    quit_.requestQuit([this, guard = QPointer<UpdateManager>(this), ready](bool quitting) {
        // Quitting: the helper takes over once the program has ended; until then the state stays installing.
        if (!guard || quitting) return;
        // The user kept the program running: the update waits, ready to install another time.
        swap_->cancel();
        // The helper is dropped after its single cancel, so a later install launches a fresh one.
        swap_.reset();
        setState(ready);
    });
}

void UpdateManager::offerManualInstall(const State& ready) {
    // The archive is shown and ready is restored, so the user can also try the install again from
    // the same state.
    reveal_.reveal(ready.file());
    setState(ready);
    setMessage(QString::fromUtf8(manualInstallText));
}

void UpdateManager::failInstall(const QString& text) {
    log(SyncLog::Level::error, "update install failed: " + text.toStdString());
    setState(State::failed(text));
}

void UpdateManager::setState(State state) {
    // Equal states emit nothing, so views redraw only on a real change; setMessage below works the
    // same way.
    if (state == state_) return;
    state_ = std::move(state);
    emit stateChanged();
}

void UpdateManager::setMessage(std::optional<QString> message) {
    if (message == message_) return;
    message_ = std::move(message);
    emit messageChanged();
}

}  // namespace drovane
