/*
 * Drives one vault's sync. It keeps the published configuration, selection and status, and turns
 * requests from a timer, the network, edits and the settings into scheduled runs, one at a time,
 * on the executor. requestSync schedules syncNow, which starts a loop of runOnce calls; the loop
 * repeats while requests made during a run have set dirty_. Each run's outcome reaches finishRun
 * in the executor's completion. epoch_ grows at every unlock and lock, so outcomes, folder watches
 * and reloads of an earlier unlock are dropped. A busy remote or a busy folder becomes a wait that
 * retries by timer or when the folder's writers let go.
 */
#include "Sync/SyncCoordinator.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "Model/JSONCoding.h"
#include "Session/AppSettings.h"
#include "Session/AssignIfChanged.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"
#include "Sync/FolderStore.h"
#include "Sync/HTTPClient.h"
#include "Sync/LockFile.h"
#include "Sync/NetworkMonitor.h"
#include "Sync/SyncEngine.h"
#include "Sync/UnappliedItemsText.h"
#include "VaultError.h"

namespace drovane {

namespace {

constexpr std::string_view logCategory = "sync";

void log(SyncLog::Level level, const std::string& message) { SyncLog::write(level, logCategory, message); }

enum class StoredSelection { absent, read, unreadable };

// The vault's selection: absent (the default applies), read, or there but unreadable (damaged, undecodable).
StoredSelection loadSelection(VaultStore& store, SyncSelection& selection) {
    // `selection` is assigned only when the text decodes, so absent and unreadable both leave the
    // caller's default in place. Any exception, from the store or from decoding, is logged and
    // reported as unreadable.
    try {
        std::optional<std::string> text = store.localSecret(SyncSelection::secretName);
        if (!text) return StoredSelection::absent;
        selection = SyncSelection::fromJSON(JSONCoding::decode(asBytes(*text)));
        return StoredSelection::read;
    } catch (const std::exception& error) {
        log(SyncLog::Level::error, std::string("sync selection unreadable: ") + error.what());
        return StoredSelection::unreadable;
    }
}

// Runs a sync of `store` with `remote`. A sync folder with no vault, where this computer synced one, is told as
// what the folder shows, not as a remote wiped since: a folder that is gone, or one that is empty (most likely a drive
// or share that did not mount), is for the person to look at before anything else.
SyncReport syncWith(const std::shared_ptr<VaultStore>& store, const std::shared_ptr<RemoteStore>& remote,
                    const std::shared_ptr<const SyncSelection>& filter) {
    // Only a rollbackDetected error with remote() of 0, met on a FolderStore, is turned into
    // another error. Every other error, and every other store, rethrows unchanged.
    try {
        return SyncEngine(store, remote, filter).sync();
    } catch (const VaultError& error) {
        const auto* folder = dynamic_cast<const FolderStore*>(remote.get());
        if (error.kind() != VaultError::Kind::rollbackDetected || error.remote() != 0 || !folder) throw;
        // A gone folder is reported as unreadable with ENOENT and an empty one as folderEmpty. A
        // folder that still holds files keeps the rollback error.
        switch (folder->contents()) {
            case FolderStore::Contents::gone:
                throw SyncError::unreadableFolder(folder->root().native(), ENOENT);
            case FolderStore::Contents::empty:
                throw SyncError::folderEmpty(folder->root().native());
            case FolderStore::Contents::files:
                throw;
        }
        throw;
    }
}

}  // namespace

SyncCoordinator::SyncCoordinator(VaultSession& session, Services services)
    : session_(session), services_(std::move(services)) {
    // The periodic tick goes through requestSync, which drops it while sync is off or the session
    // is not unlocked.
    periodic_ = services_.scheduler.callEvery(periodicInterval, [this] { requestSync("periodic", 0); });
    // Without a network monitor, no sync follows a reconnection, and online_ keeps its initial
    // value.
    if (services_.network)
        connect(services_.network, &NetworkMonitor::reachabilityChanged, this,
                [this](bool reachable) { networkReported(reachable); });
}

SyncCoordinator::~SyncCoordinator() {
    // Cancels both waits that background work may be blocked on for this coordinator.
    stopWatchingFolder();
    cancelRunsWait();
}

SyncCoordinator* SyncCoordinator::of(const VaultSession& session) {
    // Null when the session's sync object is not a SyncCoordinator.
    return dynamic_cast<SyncCoordinator*>(session.sync());
}

// MARK: - Item choices

std::string_view SyncCoordinator::rawValue(ItemSyncChoice choice) {
    // itemSyncChoice matches against exactly these strings, so the two must stay in step.
    switch (choice) {
        case ItemSyncChoice::followCategory:
            return "followCategory";
        case ItemSyncChoice::always:
            return "always";
        case ItemSyncChoice::never:
            return "never";
    }
    return {};
}

std::optional<SyncCoordinator::ItemSyncChoice> SyncCoordinator::itemSyncChoice(std::string_view rawValue) {
    // Runs a linear search over allItemSyncChoices; an unknown string gives none.
    for (ItemSyncChoice choice : allItemSyncChoices)
        if (SyncCoordinator::rawValue(choice) == rawValue) return choice;
    return std::nullopt;
}

SyncCoordinator::ItemSyncChoice SyncCoordinator::choice(const SyncSelection& selection, const UUID& item) {
    auto override = selection.itemOverrides.find(item);
    if (override == selection.itemOverrides.end()) return ItemSyncChoice::followCategory;
    // No override means followCategory. An override of true means always and false means never,
    // which mirrors what setChoice stores.
    return override->second ? ItemSyncChoice::always : ItemSyncChoice::never;
}

// MARK: - Published state

void SyncCoordinator::setStatus(Status status) {
    // Each setter emits its signal only when assignIfChanged reports a different value, so repeats
    // wake no listener.
    if (assignIfChanged(status_, std::move(status))) emit statusChanged();
}

void SyncCoordinator::setLastSyncAt(std::optional<Timestamp> at) {
    if (assignIfChanged(lastSyncAt_, at)) emit lastSyncAtChanged();
}

void SyncCoordinator::setLastReport(std::optional<SyncReport> report) {
    if (assignIfChanged(lastReport_, report)) emit lastReportChanged();
}

void SyncCoordinator::setOlderCopiesSent(std::vector<PublishedOlderCopy> items) {
    if (assignIfChanged(olderCopiesSent_, std::move(items))) emit olderCopiesSentChanged();
}

void SyncCoordinator::noteOlderCopiesSent(const std::vector<PublishedOlderCopy>& items) {
    std::vector<PublishedOlderCopy> sent;
    // The first call in a loop, with olderCopiesOfThisLoop_ still false, starts from empty and so
    // replaces an earlier loop's list. Later calls append the new ids. If run one sends A and run
    // two sends A and B, the list ends as A, B.
    if (std::exchange(olderCopiesOfThisLoop_, true)) sent = olderCopiesSent_;
    for (const PublishedOlderCopy& item : items)
        if (std::ranges::find(sent, item.id, &PublishedOlderCopy::id) == sent.end()) sent.push_back(item);
    setOlderCopiesSent(std::move(sent));
}

void SyncCoordinator::setConfig(RemoteConfig config) {
    if (assignIfChanged(config_, std::move(config))) emit configChanged();
}

void SyncCoordinator::setSelection(SyncSelection selection) {
    if (assignIfChanged(selection_, std::move(selection))) emit selectionChanged();
}

std::shared_ptr<VaultStore> SyncCoordinator::unlockedStore() const {
    const std::shared_ptr<VaultStore>& store = session_.store();
    // Null when the session has no store or the store is locked; the writing operations below go
    // through this.
    return store && store->isUnlocked() ? store : nullptr;
}

SyncCoordinator::Status SyncCoordinator::restingStatus() const {
    // The status shown when no run is active: off takes precedence over an unreadable selection,
    // which takes precedence over idle.
    if (config_.isOff()) return Status::off();
    if (selectionUnreadable_) return Status::error(unreadableSelectionText);
    return Status::idle();
}

// MARK: - The session's notices

void SyncCoordinator::vaultUnlocked(const std::shared_ptr<VaultStore>& store) {
    // The new epoch makes finishRun drop the outcome of any run started before this unlock.
    ++epoch_;
    // Adoption runs before load, so a configuration moved over from the settings is the one
    // loaded.
    adoptLegacyConfig(*store);
    setConfig(RemoteConfig::load(*store));
    SyncSelection selection;
    selectionUnreadable_ = loadSelection(*store, selection) == StoredSelection::unreadable;
    setSelection(std::move(selection));
    setStatus(restingStatus());
    setLastReport(std::nullopt);
    setOlderCopiesSent({});
    try {
        // A failing read of the sync state does not reach the user; it only leaves the last sync
        // time unknown.
        setLastSyncAt(store->loadSyncState().lastSyncAt);
    } catch (const std::exception&) {
        setLastSyncAt(std::nullopt);
    }
}

void SyncCoordinator::adoptLegacyConfig(VaultStore& store) {
    const std::string key(AppSettings::remoteConfigKey);
    std::optional<nlohmann::json> legacy = services_.settings.value(key);
    // Moves a configuration kept in the app settings into the vault, but only when the vault holds
    // none of its own.
    if (!legacy) return;
    if (RemoteConfig::load(store).isOff()) {
        try {
            // Kept as the JSON text, or (as a defaults file may hold it) as the JSON value itself.
            RemoteConfig adopted = legacy->is_string() ? RemoteConfig::decode(legacy->get<std::string>())
                                                       : RemoteConfig::fromJSON(*legacy);
            adopted.persist(store);
        } catch (const std::exception& error) {
            log(SyncLog::Level::error, std::string("earlier sync configuration not adopted: ") + error.what());
        }
    }
    // The key is removed whether or not adoption succeeded, so a later unlock meets it again only
    // if removal fails.
    try {
        services_.settings.remove(key);
    } catch (const std::exception& error) {
        log(SyncLog::Level::error, std::string("earlier sync configuration not removed: ") + error.what());
    }
}

void SyncCoordinator::vaultLocked() {
    // The epoch change discards the outcome of a run still in flight.
    ++epoch_;
    debounce_.cancel();
    stopWatchingFolder();
    cancelRunsWait();  // its outcome is of the epoch gone
    selectionUnreadable_ = false;
    // Forgetting the last failure told lets the same failure be announced again after the next
    // unlock.
    toldFailure_.reset();
    setConfig(RemoteConfig::off());
    setSelection(SyncSelection());
    setStatus(Status::off());
    setLastReport(std::nullopt);
    setOlderCopiesSent({});
}

void SyncCoordinator::networkReported(bool reachable) {
    // online_ follows every report, but only a change from offline to online requests a sync,
    // after networkReturnDelay.
    const bool wasOnline = std::exchange(online_, reachable);
    if (reachable && !wasOnline) requestSync("network", networkReturnDelay);
}

// MARK: - Configuration and selection

void SyncCoordinator::apply(const RemoteConfig& config, const std::optional<std::string>& secret, bool resetState) {
    std::shared_ptr<VaultStore> store = unlockedStore();
    if (!store) throw VaultError::locked();
    // Remote state is forgotten only when asked and only when the method actually changes, so
    // saving the same method again keeps it.
    if (resetState && config != config_) {
        store->forgetRemote();
        // A run in flight still saves the old method's state when it ends: that is cleared again then.
        if (running_) staleStateOf_ = store;
    }
    // Only a non-empty secret for a kind with a secretName is written; otherwise the credential
    // stored earlier stays.
    if (std::optional<std::string_view> name = config.secretName(); name && secret && !secret->empty())
        store->setLocalSecret(std::string(*name), secret);
    config.persist(*store);

    // A folder watch of the previous method no longer applies.
    stopWatchingFolder();
    setConfig(config);
    setStatus(restingStatus());
    setLastReport(std::nullopt);
    setOlderCopiesSent({});
    requestSync("configuration saved", 0);
}

bool SyncCoordinator::hasSecret(const RemoteConfig& config) const {
    std::optional<std::string_view> name = config.secretName();
    std::shared_ptr<VaultStore> store = unlockedStore();
    if (!name || !store) return false;
    try {
        // The secret is read into a RemoteSecret so that the copy is wiped at the end of the
        // statement. An empty stored string still counts as present here, unlike in makeStore.
        return RemoteSecret{store->localSecret(std::string(*name))}.text.has_value();
    } catch (const std::exception&) {
        return false;
    }
}

void SyncCoordinator::updateSelection(const SyncSelection& selection) {
    std::shared_ptr<VaultStore> store = unlockedStore();
    // Does nothing when locked or unchanged.
    if (!store || selection == selection_) return;
    try {
        // A default selection removes the secret, so absent and default load alike.
        store->setLocalSecret(SyncSelection::secretName, selection.isDefault()
                                                             ? std::nullopt
                                                             : std::optional<std::string>(selection.toJSON().dump()));
    } catch (const std::exception& error) {
        // After a failed write, neither the published selection nor the unreadable flag changes.
        session_.setLastError(QString::fromUtf8(error.what()));
        return;
    }
    setSelection(selection);
    // A selection written successfully replaces an unreadable one, so the error status clears and
    // runs are allowed again.
    if (std::exchange(selectionUnreadable_, false)) setStatus(restingStatus());
    requestSync("selection changed", selectionChangeDelay);
}

void SyncCoordinator::setSynced(const UUID& category, bool on) {
    SyncSelection selection = selection_;
    // Edits a copy of the published selection; updateSelection decides whether anything changed
    // and stores it.
    if (on)
        selection.excludedCategories.erase(category);
    else
        selection.excludedCategories.insert(category);
    updateSelection(selection);
}

void SyncCoordinator::setChoice(ItemSyncChoice choice, const UUID& item) {
    SyncSelection selection = selection_;
    if (choice == ItemSyncChoice::followCategory)
        selection.itemOverrides.erase(item);
    else
        selection.itemOverrides[item] = choice == ItemSyncChoice::always;
    updateSelection(selection);
}

// MARK: - Requests and the run loop

void SyncCoordinator::requestSync(std::string_view, double delaySeconds) {
    // The reason argument is unused, and nothing is scheduled while sync is off or the session is
    // not unlocked.
    if (config_.isOff() || session_.state() != VaultSession::State::unlocked) return;
    debounce_ = services_.scheduler.callAfter(delaySeconds, [this] { syncNow(false); });
}

void SyncCoordinator::syncNow(bool announce, std::function<void()> done) {
    // `done` is called on every path: at once when no run can start or a loop is already running,
    // otherwise when the loop ends in continueLoop.
    if (!unlockedStore() || config_.isOff()) {
        if (done) done();
        return;
    }
    if (selectionUnreadable_) {
        // Without a readable selection nothing may leave this computer.
        setStatus(restingStatus());
        if (announce) emit session_.hudRequested(QStringLiteral("Sync failed"), status_.text, announcementSeconds);
        if (done) done();
        return;
    }
    // announceNext_ stays set until the loop ends, so an announcing request that joins a running
    // loop still gets its announcement.
    if (announce) announceNext_ = true;
    // A request during a run only marks the loop dirty, and continueLoop runs once more after the
    // current run.
    if (running_) {
        dirty_ = true;
        if (done) done();
        return;
    }
    running_ = true;
    dirty_ = false;
    // Starts a fresh loop's list of older copies in noteOlderCopiesSent.
    olderCopiesOfThisLoop_ = false;
    loopDone_ = std::move(done);
    runOnce([this] { continueLoop(); });
}

void SyncCoordinator::continueLoop() {
    // Any number of requests during a run lead to one further run, because dirty_ is a single
    // flag.
    if (dirty_ && unlockedStore() && !config_.isOff()) {
        dirty_ = false;
        runOnce([this] { continueLoop(); });
        return;
    }
    // A run waiting for another device announces nothing yet: its retry does.
    if (!std::exchange(waiting_, false) && std::exchange(announceNext_, false)) announce();
    // running_ is cleared before `done` runs, so a syncNow called from `done` starts a new loop
    // instead of only marking this one dirty.
    running_ = false;
    if (std::function<void()> done = std::exchange(loopDone_, {})) done();
}

void SyncCoordinator::announce() {
    switch (status_.kind) {
        case Status::Kind::idle: {
            if (olderCopiesOfThisLoop_ && !olderCopiesSent_.empty()) {
                // What the sync did that matters, whole; the card and Settings › Sync keep the rest of it.
                announceOlderCopies();
                break;
            }
            // No report, or one that moved nothing, reads as up to date; pulled 3 and pushed 0
            // give "3 received, 0 sent".
            const bool nothingMoved = !lastReport_ || (lastReport_->pulled == 0 && lastReport_->pushed == 0);
            const QString detail =
                nothingMoved ? QStringLiteral("Everything is up to date")
                             : QStringLiteral("%1 received, %2 sent").arg(lastReport_->pulled).arg(lastReport_->pushed);
            emit session_.hudRequested(QStringLiteral("Sync finished"), detail, announcementSeconds);
            break;
        }
        case Status::Kind::waiting:
            emit session_.hudRequested(QStringLiteral("Sync waiting"), status_.text, announcementSeconds);
            break;
        case Status::Kind::error:
            emit session_.hudRequested(QStringLiteral("Sync failed"), status_.text, announcementSeconds);
            break;
        // Nothing is announced for off or for a status still syncing.
        case Status::Kind::off:
        case Status::Kind::syncing:
            break;
    }
}

void SyncCoordinator::announceOlderCopies() {
    emit session_.hudRequested(
        olderCopiesSent_.size() == 1 ? QStringLiteral("Older copy sent") : QStringLiteral("Older copies sent"),
        describePublishedOlderBriefly(olderCopiesSent_), announcementSeconds);
}

void SyncCoordinator::runOnce(std::function<void()> then) {
    std::shared_ptr<VaultStore> store = unlockedStore();
    // Without an unlocked store, the continuation runs at once, which ends the loop.
    if (!store) {
        then();
        return;
    }
    setStatus(Status::syncing());
    // Set again only when this run's outcome is a busy remote.
    waiting_ = false;
    stopWatchingFolder();  // the run meets the writer itself
    // finishRun compares this epoch to drop the outcome of a vault locked or unlocked meanwhile.
    const uint64_t epoch = epoch_;
    log(SyncLog::Level::info, "sync start: " + config_.displayName());
    // Each run gets a fresh LockWait, kept in runCancel_ so that locking and destruction can
    // cancel a folder store's wait.
    auto cancel = runCancel_ = std::make_shared<LockWait>();
    services_.executor.run(
        this, WorkPriority::utility,
        [store, config = config_, filter = std::make_shared<const SyncSelection>(selection_),
         makeRemoteStore = services_.makeRemoteStore, cancel] {
            // The work uses copies of the configuration and the selection, so changes made during
            // the run do not reach it. makeRemoteStore, when set, takes the place of makeStore.
            std::shared_ptr<RemoteStore> remote = [&] {
                const RemoteSecret secret{config.resolveSecret(*store)};  // wiped once the store has its copy
                return makeRemoteStore ? makeRemoteStore(config, secret.text) : config.makeStore(secret.text);
            }();
            // Only folder stores take the cancel token.
            if (auto* folder = dynamic_cast<FolderStore*>(remote.get())) folder->setCancel(cancel);
            return syncWith(store, remote, filter);
        },
        [this, epoch, store, cancel, then = std::move(then)](Outcome<SyncReport> outcome) {
            // Cleared only if no newer run has replaced the token.
            if (runCancel_ == cancel) runCancel_.reset();
            // The method changed during this run and its state was reset in apply; the run has
            // saved the old state again, so it is reset once more.
            if (staleStateOf_ == store) clearStaleState();
            finishRun(epoch, outcome);
            then();
        });
}

void SyncCoordinator::clearStaleState() {
    // The marker is cleared before the reset, so a failure is not retried at the next run's end.
    std::shared_ptr<VaultStore> store = std::exchange(staleStateOf_, nullptr);
    try {
        store->forgetRemote();
    } catch (const std::exception& error) {
        // The next run then meets the new remote with the old generation and says so.
        log(SyncLog::Level::error, std::string("sync state not reset: ") + error.what());
    }
}

void SyncCoordinator::finishRun(uint64_t epoch, Outcome<SyncReport>& outcome) {
    if (epoch != epoch_) return;  // locked or unlocked again meanwhile: nothing of this run is published
    if (!outcome.succeeded()) {
        try {
            std::rethrow_exception(outcome.error());
        } catch (const SyncError& error) {
            // A busy remote and a busy folder are waits, not failures. Any other SyncError, and
            // any other exception, goes on to failRun.
            if (error.isBusy()) return waitForOtherDevice(error);
            if (error.kind() == SyncError::Kind::folderBusy) return waitForFolder(error);
        } catch (...) {
        }
        failRun(outcome.error());
        return;
    }
    const SyncReport report = outcome.value();
    setLastReport(report);
    setLastSyncAt(services_.now());
    // Older copies are recorded only while sync is still configured.
    noteOlderCopiesSent(config_.isOff() ? std::vector<PublishedOlderCopy>() : report.publishedOlder);
    if (!report.publishedOlder.empty() && !config_.isOff()) {
        // Not a failure: the item reads everywhere again. A sync nobody asked for tells it as it happens, before any
        // failure of the same run, which stays on screen; "Sync now" tells it at the end of its loop.
        log(SyncLog::Level::info,
            "sync sent older copies: " + describePublishedOlder(report.publishedOlder).toStdString());
        // When the loop will announce because announceNext_ is set, announce() tells the older
        // copies at the loop's end instead.
        if (!announceNext_) announceOlderCopies();
    }
    // Sync may have been turned off during the run; its result stands, but the status follows the configuration.
    if (config_.isOff() || report.unapplied.empty()) {
        // A clean run forgets the failure told, so a later repeat of it is announced again.
        toldFailure_.reset();
        setStatus(config_.isOff() ? Status::off() : Status::idle());
    } else {
        // The rest of the vault went through; the items passed over are told until a sync brings them into step.
        const QString text = describeUnapplied(report.unapplied);
        log(SyncLog::Level::error, "sync passed over items: " + text.toStdString());
        tellFailure(QStringLiteral("Some items did not sync"), text);
    }
    log(SyncLog::Level::info, "sync ok: pulled " + std::to_string(report.pulled) + " pushed " +
                                  std::to_string(report.pushed) + " conflicts " + std::to_string(report.conflicts) +
                                  " generation " + std::to_string(report.generation));
    // Only runs that pulled something or met a conflict need the session to reload; a reload
    // failure in the same epoch becomes a run failure.
    if (report.pulled > 0 || report.conflicts >= 1) {
        session_.reloadChanges([this, epoch](std::exception_ptr error) {
            if (error && epoch == epoch_) failRun(error);
        });
    }
}

void SyncCoordinator::waitForOtherDevice(const SyncError& busy) {
    log(SyncLog::Level::info, std::string("sync waiting: ") + busy.what());
    // The status returns to resting, not error, and waiting_ keeps continueLoop from announcing
    // this run; the retry follows after busyRetryDelay.
    waiting_ = true;
    setStatus(restingStatus());
    requestSync("waiting for another device", busyRetryDelay);
}

void SyncCoordinator::waitForFolder(const SyncError& folderBusy) {
    const QString text = describe(folderBusy, config_);
    log(SyncLog::Level::info, "sync waiting: " + text.toStdString());
    if (config_.isOff()) return setStatus(Status::off());
    setStatus(Status::waiting(text));
    // The folder error's text() is the root that is watched for its writers.
    watchFolder(folderBusy.text());
}

void SyncCoordinator::watchFolder(const std::string& root) {
    stopWatchingFolder();
    auto watch = std::make_shared<LockWait>();
    folderWatch_ = watch;
    // Waits at longWait priority for the folder's writers. A sync is requested only if this watch
    // is still current, the epoch is unchanged, the wait ended with release, and the status is
    // still waiting.
    services_.executor.run(
        this, WorkPriority::longWait, [watch, root] { return FolderStore::awaitWriters(root, *watch); },
        [this, watch, epoch = epoch_](Outcome<bool> released) {
            if (folderWatch_ != watch) return;  // ended meanwhile
            folderWatch_.reset();
            if (epoch != epoch_ || !released.succeeded() || !released.value()) return;
            if (status_.kind != Status::Kind::waiting) return;  // another run has been and gone
            log(SyncLog::Level::info, "sync folder's writer let go");
            requestSync("the sync folder's writer let go", 0);
        });
}

void SyncCoordinator::stopWatchingFolder() {
    // The member is cleared before cancel runs, so a completion that checks folderWatch_ finds it
    // already ended.
    if (std::shared_ptr<LockWait> watch = std::exchange(folderWatch_, nullptr)) watch->cancel();
}

void SyncCoordinator::cancelRunsWait() {
    if (std::shared_ptr<LockWait> cancel = std::exchange(runCancel_, nullptr)) cancel->cancel();
}

void SyncCoordinator::failRun(const std::exception_ptr& error) {
    const QString text = describe(error, config_);
    log(SyncLog::Level::error, "sync failed: " + text.toStdString());
    // When sync was turned off meanwhile, the failure is only logged.
    if (config_.isOff()) return setStatus(Status::off());
    tellFailure(QStringLiteral("Sync failed"), text);
}

void SyncCoordinator::tellFailure(const QString& heading, const QString& text) {
    setStatus(Status::error(text));
    // A sync nobody watches (after an edit, an unlock) fails silently otherwise, but for a red dot. "Sync now"
    // announces at the end of its loop.
    if (!announceNext_ && toldFailure_ != text) emit session_.hudRequested(heading, text, announcementSeconds);
    // Recorded even when the loop does the announcing, so a later unattended run with the same
    // text stays quiet.
    toldFailure_ = text;
}

}  // namespace drovane
