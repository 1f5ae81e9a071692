#pragma once
// The application's synchroniser: keeps the session's open vault in step with the remote store its configuration
// names, and publishes how that goes. The session owns the one coordinator (VaultSession::Services::makeSync) and
// tells it about unlocks and locks (SessionSync); screens read its published state and call the operations below.
// Main thread only: every member is called there and every signal is emitted there.
//
// When a run happens (each through requestSync, which replaces a pending request, so requests closer together than
// their delay collapse into one run, one delay after the last):
//
//   every 900 s                               requestSync(…, 0)
//   the network comes back                    requestSync(…, 1)
//   unlock, creating or connecting a vault    requestSync(…, 0)   (the session or its caller asks)
//   apply(), a saved configuration            requestSync(…, 0)
//   a changed selection (updateSelection)     requestSync(…, 1)
//   an item or category saved or deleted      requestSync(…, 2)   (the session or the screen asks)
//   "Sync now"                                syncNow(true)       (at once, announced in the heads-up display)
//
// One run at a time: a syncNow while a run is in progress only marks that one more run is wanted (dirty), which
// the loop does as soon as the current run ends, with the configuration of that moment. A run builds a fresh remote
// store and SyncEngine on the executor (utility priority) and applies its outcome here; when it received or merged
// items the session reloads. Every unlock and every lock starts a new epoch: a run that began in an earlier epoch
// publishes nothing, not even its error. Turning sync off during a run ends in status off.
//
// A run that finds another device in the middle of a write (SyncError::busy: its short write lock is still held)
// has not failed: the status stays as at rest, the run is tried again busyRetryDelay later, and an announcement the
// user asked for waits for that run. A sync folder whose lock another computer or program keeps past the store's
// patience (SyncError::folderBusy: it stopped or hangs in the middle of a write) has not failed either, and nothing
// of the person's data is wrong: the status is waiting, with the store's text ("Another computer or program is
// writing to the sync folder <path>; the sync will try again."), and the sync tries again the moment that writer lets
// go of the lock: a wait on the lock (FolderStore::awaitWriters) runs as a long wait on the executor and asks for a
// run when it ends. A lock of the vault, a new run, a saved configuration or the coordinator's end cancels that wait at
// once (none of them waits for it); the usual triggers still run meanwhile. The wait is announced only to a person who
// asked for the run, as a wait ("Sync waiting"), never as a failure. A lock of the vault or the coordinator's end
// also ends the wait of a run in flight for the folder's writer at once, so that neither a lock nor a quit waits for
// the store's patience.
//
// A sync folder that is gone (a drive not mounted, a folder moved away) holds no vault, which the sync takes for a
// remote wiped after this computer synced to it; the person reads that the folder is no longer there
// (SyncError::unreadableFolder), which they can mend. One that is there but empty reads as such, with the advice to
// check that its drive or share is mounted before the advice to start over (SyncError::folderEmpty). A folder on a
// place for a drive or share with nothing mounted there is refused by the store itself, before anything is read or
// sent, also at a first sync (SyncError::folderNotMounted).
//
// What this computer syncs (SyncSelection) is kept in the vault as the local secret "sync-selection", absent for
// the default selection. One that is stored but cannot be read or decoded is not taken as the default (that would
// send items the user keeps here): no run starts and the status is the error unreadableSelectionText until the
// user's next change of the selection rewrites it.

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/Timestamp.h"
#include "Session/Executor.h"
#include "Session/Outcome.h"
#include "Session/Scheduler.h"
#include "Session/SessionSync.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncError.h"
#include "Sync/SyncReport.h"
#include "Sync/SyncSelection.h"
#include "UUID.h"

namespace drovane {

class AppSettings;
class LockWait;
class NetworkMonitor;
class VaultSession;

class SyncCoordinator : public QObject, public SessionSync {
    Q_OBJECT
  public:
    struct Status {
        enum class Kind {
            off,      // no remote configured, or no vault unlocked
            idle,     // a remote is configured, no run in progress, no failure since the last success or unlock
            syncing,  // a run is in progress
            // The last run ended without changing anything, as another writer held the sync folder; the next run
            // tries again. Not a failure: text says what it waits for, as the user reads it.
            waiting,
            // The last run failed (or no run may start), or went through but for items it passed over; text says
            // why, as the user reads it.
            error,
        };
        Kind kind = Kind::off;
        QString text;  // waiting and error only

        static Status off() { return {Kind::off, {}}; }
        static Status idle() { return {Kind::idle, {}}; }
        static Status syncing() { return {Kind::syncing, {}}; }
        static Status waiting(QString text) { return {Kind::waiting, std::move(text)}; }
        static Status error(QString text) { return {Kind::error, std::move(text)}; }
        bool operator==(const Status&) const = default;
    };

    // One item's own rule: follow its category (no override), always sync, or stay on this computer.
    enum class ItemSyncChoice { followCategory, always, never };
    static constexpr ItemSyncChoice allItemSyncChoices[] = {ItemSyncChoice::followCategory, ItemSyncChoice::always,
                                                            ItemSyncChoice::never};
    // "followCategory", "always", "never"; and back (nullopt for any other text).
    static std::string_view rawValue(ItemSyncChoice choice);
    static std::optional<ItemSyncChoice> itemSyncChoice(std::string_view rawValue);
    // The item's choice in `selection`: its override true is always, false never, none followCategory.
    static ItemSyncChoice choice(const SyncSelection& selection, const UUID& item);

    struct Services {
        Scheduler& scheduler;   // debounced requests and the periodic timer
        Executor& executor;     // runs (utility) and connection tests (user-initiated)
        AppSettings& settings;  // the "remoteConfig" entry earlier versions kept in the user defaults
        // Reports of the network's reachability; none: the network's return triggers nothing.
        NetworkMonitor* network = nullptr;
        // The wall clock, for lastSyncAt.
        std::function<Timestamp()> now = &drovane::now;
        // Builds each run's remote store from the configuration and its credential, on the executor. None:
        // RemoteConfig::makeStore; tests hand in one whose folder store waits less for another writer's lock.
        std::function<std::shared_ptr<RemoteStore>(const RemoteConfig&, const std::optional<std::string>&)>
            makeRemoteStore;
    };

    static constexpr double periodicInterval = 900;
    static constexpr double networkReturnDelay = 1;
    static constexpr double selectionChangeDelay = 1;
    static constexpr double editDelay = 2;       // after an item or category was saved or deleted
    static constexpr double busyRetryDelay = 5;  // after a run that met another device's write
    static constexpr double announcementSeconds = 3.2;
    static inline const QString unreadableSelectionText = QStringLiteral(
        "The sync selection could not be read, so nothing was synced. Choose again what syncs in Settings \u2192 "
        "Sync.");

    // Starts the periodic timer and listens to the network monitor. Keeps `session` (which owns the coordinator) but
    // calls nothing on it here. The services must outlive the coordinator.
    SyncCoordinator(VaultSession& session, Services services);
    // Ends the waits for a sync folder's writer (its own, and the run's in flight), so that the executor's threads
    // are free at once.
    ~SyncCoordinator() override;

    // The session's coordinator, or null when its synchroniser is another (tests) or there is none.
    static SyncCoordinator* of(const VaultSession& session);

    // MARK: Published state (each has a change signal below, emitted after a change and only for a change)

    const Status& status() const { return status_; }
    // When this computer last finished a successful sync of the vault (from its sync state at unlock). Kept by
    // vaultLocked() and apply().
    const std::optional<Timestamp>& lastSyncAt() const { return lastSyncAt_; }
    // The counts of the last successful run since the unlock or the last apply().
    const std::optional<SyncReport>& lastReport() const { return lastReport_; }
    // The items the last sync put its own older copies of on the remote (SyncReport::publishedOlder of each of its
    // runs that went through), each once: told where a person looks for what a sync did (the Overview's Sync card,
    // Settings › Sync) until the next sync goes through. Emptied by vaultLocked() and apply().
    const std::vector<PublishedOlderCopy>& olderCopiesSent() const { return olderCopiesSent_; }
    // The open vault's configuration; off while no vault is unlocked.
    const RemoteConfig& config() const { return config_; }
    // What this computer synchronises; the default selection while locked (and while the stored one is unreadable).
    SyncSelection selection() const override { return selection_; }

    // MARK: SessionSync

    // Adopts a configuration earlier versions kept in the user defaults, then loads the vault's configuration,
    // selection and last sync time; status off or idle (or the unreadable-selection error). Requests no sync.
    void vaultUnlocked(const std::shared_ptr<VaultStore>& store) override;
    // Forgets the vault's configuration and selection (status off, no report) and drops a pending request; a run
    // in flight is left to finish and publishes nothing. lastSyncAt stays.
    void vaultLocked() override;
    // Asks for syncNow(false) `delaySeconds` from now (0: on the next turn of the event loop), replacing a pending
    // request. Ignored while the configuration is off or the session is not unlocked. `reason` is for the log.
    void requestSync(std::string_view reason, double delaySeconds) override;
    // Stores the selection in the vault ("sync-selection"; removed for the default one), publishes it and asks for
    // a sync in 1 s. Nothing without an unlocked store, and nothing for a selection equal to the current one. A
    // failed write sets the session's lastError and changes nothing else.
    void updateSelection(const SyncSelection& selection) override;

    // MARK: Configuration

    // Saves a new method for the open vault: with resetState and a method other than the current one, first a
    // fresh sync state (the next run starts from nothing recorded); then the credential under the method's
    // secretName when `secret` is present and not empty (an empty field keeps the stored one); then the
    // configuration. Publishes config, status (off or idle) and no report, and asks for a sync at once. A run in
    // flight saves the old method's state as it ends; with resetState that state is cleared again then. Throws
    // VaultError::locked without an unlocked store, and the store's errors (what was written stays written, nothing
    // is published). A run in flight still publishes its result; when the method is now off the status stays off.
    void apply(const RemoteConfig& config, const std::optional<std::string>& secret, bool resetState) override;
    // Whether the open, unlocked vault holds a credential for that kind of method (false without a secretName or
    // when reading fails).
    bool hasSecret(const RemoteConfig& config) const;
    // Keeps a category's items here (on false) or lets them sync (true), through updateSelection.
    void setSynced(const UUID& category, bool on);
    // Sets one item's rule through updateSelection; followCategory removes its override.
    void setChoice(ItemSyncChoice choice, const UUID& item);

    // MARK: Running

    // Runs a sync now: nothing without an unlocked store or with the configuration off; with `announce`, the
    // outcome of the loop is shown in the heads-up display ("Sync finished" / "Everything is up to date" or
    // "<n> received, <m> sent"; "Older copy sent" or "Older copies sent" / describePublishedOlderBriefly when the
    // loop sent any; "Sync waiting" / what it waits for; "Sync failed" / the error's text). While a run is
    // in progress it only marks another run and returns. `done` (optional) is called once the loop this call started
    // or joined has nothing more to do for it: at once when it only marked another run or there was nothing to do.
    // Without `announce` a failure (never a wait) is still shown ("Sync failed" / its text) when it differs from the
    // last one shown since a run succeeded, and so are older copies sent, as the run that sent them ends.
    void syncNow(bool announce, std::function<void()> done = {});

    // MARK: Texts and connection test

    // The one line the user reads for a failure of a sync run or connection test with `config`: particular texts
    // for rejected or missing credentials, rollback and data that fails verification, the error's own text
    // otherwise. Never throws.
    static QString describe(const std::exception& error, const RemoteConfig& config);
    static QString describe(const std::exception_ptr& error, const RemoteConfig& config);

    // Tries a method before it is saved: builds its store (with `typedSecret` when present and not empty, else the
    // credential stored in the session's open vault, if any), checks that it can be reached and signed in to, for
    // WebDAV and S3 that it enforces conditional writes, and whether a vault is already there. `done` gets the
    // sentences joined by single spaces, or the error (passed on unchanged). Runs on the executor (user-initiated);
    // stores and publishes nothing.
    void check(const RemoteConfig& config, const std::optional<std::string>& typedSecret,
               std::function<void(Outcome<QString>)> done) override;
    // check(), with a failure turned into describe()'s text (and logged); `done` gets the text and whether the check
    // passed. Never fails.
    void test(const RemoteConfig& config, const std::optional<std::string>& secret,
              std::function<void(QString text, bool passed)> done);

  signals:
    void statusChanged();
    void lastSyncAtChanged();
    void lastReportChanged();
    void olderCopiesSentChanged();
    void configChanged();
    void selectionChanged();

  private:
    // The store of the session when it is there and unlocked, else null.
    std::shared_ptr<VaultStore> unlockedStore() const;
    // What the status is without a run: off, the unreadable-selection error, or idle.
    Status restingStatus() const;
    void adoptLegacyConfig(VaultStore& store);
    void networkReported(bool reachable);
    // One run; `then` is called when it has ended (also when none could start).
    void runOnce(std::function<void()> then);
    // Saves a fresh sync state into the vault whose state a run for an earlier method just wrote (apply).
    void clearStaleState();
    void finishRun(uint64_t epoch, Outcome<SyncReport>& outcome);
    void failRun(const std::exception_ptr& error);
    // Shows `text` as the status's error and, once for each text until a sync goes through, in the heads-up display
    // under `heading`.
    void tellFailure(const QString& heading, const QString& text);
    // Ends a run that met another device's write quietly and asks for another a little later.
    void waitForOtherDevice(const SyncError& busy);
    // Ends a run that another writer kept out of the sync folder: status waiting, no failure told, and a wait for
    // that writer to let go.
    void waitForFolder(const SyncError& folderBusy);
    // Waits on the executor until no writer holds the sync folder `root`'s lock, then asks for a run while the status
    // is still waiting. Replaces the wait there was.
    void watchFolder(const std::string& root);
    // Ends the wait of watchFolder, if any, at once; its outcome is dropped.
    void stopWatchingFolder();
    // Ends at once the wait of the run in flight, if any, for another writer of its sync folder: the run ends as
    // one kept out of the folder, and its outcome is dropped for its epoch.
    void cancelRunsWait();
    // After a run of the loop: another when one was asked for, else the announcement and the end of the loop.
    void continueLoop();
    void announce();
    // The heads-up for olderCopiesSent.
    void announceOlderCopies();

    void setStatus(Status status);
    void setLastSyncAt(std::optional<Timestamp> at);
    void setLastReport(std::optional<SyncReport> report);
    void setOlderCopiesSent(std::vector<PublishedOlderCopy> items);
    // Takes in the older copies a run that went through sent: those of the loop's earlier runs are kept.
    void noteOlderCopiesSent(const std::vector<PublishedOlderCopy>& items);
    void setConfig(RemoteConfig config);
    void setSelection(SyncSelection selection);

    VaultSession& session_;
    Services services_;

    Status status_;
    std::optional<Timestamp> lastSyncAt_;
    std::optional<SyncReport> lastReport_;
    std::vector<PublishedOlderCopy> olderCopiesSent_;
    // A run of the present loop went through: olderCopiesSent_ holds what the loop sent, no longer an earlier one's.
    bool olderCopiesOfThisLoop_ = false;
    RemoteConfig config_;
    SyncSelection selection_;
    bool selectionUnreadable_ = false;

    ScheduledCall debounce_;
    ScheduledCall periodic_;
    bool online_ = true;
    bool running_ = false;
    bool dirty_ = false;
    bool announceNext_ = false;
    bool waiting_ = false;  // the last run met another device's write; its retry is pending
    // The failure the heads-up told last: a run nobody asked for tells a failure once, until a run succeeds.
    std::optional<QString> toldFailure_;
    std::function<void()> loopDone_;            // the done of the syncNow that started the loop
    std::shared_ptr<VaultStore> staleStateOf_;  // apply() reset this vault's state while a run was in flight
    std::shared_ptr<LockWait> folderWatch_;     // the wait for the sync folder's writer, while there is one
    std::shared_ptr<LockWait> runCancel_;       // ends the run in flight's wait for a sync folder's writer
    uint64_t epoch_ = 0;
};

}  // namespace drovane
