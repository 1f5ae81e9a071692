#pragma once
// The one session of the program: it owns the open vault of the active workspace and publishes everything the
// screens show about it. Created once at start-up, before any window, and kept for the life of the process; every
// window, the tray menu, quick access and the browser bridge use this same object. Main thread only: every member is
// called there, and every signal is emitted there.
//
// States: noVault (the active workspace's folder holds no vault, or its header could not be read; store() is null),
// locked (store() is open, no keys in memory), unlocked (the keys are in memory; items(), categories() and index()
// reflect the vault). items(), categories() and index() are empty unless unlocked.
//
// Key operations (unlock, unlockWithBiometrics, createVault, connectExisting, enableTouchID, changePassword) share
// one pattern: check the precondition (not met: return at once, busy untouched); set busy; run the key derivation
// and other costly cryptography (and a connection's download) on the executor (user-initiated priority); apply the
// result here on the main thread; a failure's text becomes lastError, a success clears it; busy is cleared in every
// case, after lastError. Nothing stops two of them from overlapping: busy only informs the screens, which start
// nothing while it is set.
//
// A lock() always wins over an unlock (or a creation or connection) still in flight: its keys are wiped as soon as
// they exist, and its completion is dropped, so the session stays locked.
//
// Item saves and deletes write on the writer, one at a time in the order asked, without busy; their results are
// applied here as they come back. A lock or another workspace before then leaves the write on disk and applies
// nothing; a write that had not run by the lock finds the keys gone and fails.
//
// Errors never leave the session's operations, except reload() and exportItems(), which throw to their callers. The
// texts in lastError are the errors' own (VaultError::what(), for example "Wrong password or corrupted data.").

#include <QObject>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Bytes.h"
#include "Crypto/KDFParams.h"
#include "Crypto/SecureBytes.h"
#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "Platform/HardwareKeyStore.h"
#include "Search/SearchIndex.h"
#include "Session/CategoryInfo.h"
#include "Session/Executor.h"
#include "Session/VaultLoad.h"
#include "Session/RunningApplication.h"
#include "Session/Workspace.h"
#include "Store/ItemFileProblem.h"
#include "UUID.h"

namespace drovane {

class AppSettings;
class AutoLock;
class Clipboard;
class FieldTyper;
class IdleTimeSource;
class RemoteConfig;
struct RemoteSecret;
class RemoteStore;
class Scheduler;
class SessionEvents;
class SessionSync;
class VaultStore;

class VaultSession : public QObject {
    Q_OBJECT
  public:
    enum class State { noVault, locked, unlocked };
    Q_ENUM(State)

    // What the session works with. The references must outlive the session.
    struct Services {
        AppSettings& settings;  // the user defaults: workspaces, this computer's device id, the auto-lock limit
        Executor& executor;     // key derivation and other costly cryptography
        // Item saves and deletes run here, one at a time in the order asked, and come back in that order (the
        // program: a pool of one thread). None: they run at once on the calling thread.
        Executor* writer = nullptr;
        Scheduler& scheduler;   // the auto-lock's polls
        // Touch ID slots. This computer has no such hardware, so enabling Touch ID fails with "Touch ID is not
        // available."; tests hand in a software store.
        HardwareKeyStore* hardwareKeys = &HardwareKeyStore::system();
        // The Argon2id parameters of every new password slot (a new vault, a changed master password). Tests hand
        // in cheap ones; the program keeps the default costs.
        std::function<KDFParams()> freshKDFParams = &KDFParams::fresh;
        // When both are given the session locks itself after "autoLockMinutes" without input, and on sleep, screen
        // lock and session switch (AutoLock).
        IdleTimeSource* idleTime = nullptr;
        SessionEvents* sessionEvents = nullptr;
        // Makes the session's synchroniser, called once during construction with the session (which it may keep,
        // but must not call before the constructor returns). None: nothing is synchronised.
        std::function<std::unique_ptr<SessionSync>(VaultSession&)> makeSync;
        // The program's one concealed clipboard, shared with the screens; copyField copies through it. None: copyField
        // copies nothing.
        Clipboard* clipboard = nullptr;
        // Types values into other applications (typeField). None: typeField answers FieldTyper's absence.
        FieldTyper* fieldTyper = nullptr;
        // Builds the store connectExisting clones from. None: RemoteConfig::makeStore, which allows git only its
        // ssh and https transports; tests hand in one that lets git reach a bare repository through file://.
        std::function<std::shared_ptr<RemoteStore>(const RemoteConfig&, const std::optional<std::string>&)>
            makeRemoteStore;
    };

    // What exportItems wrote: the items in the file, and why each item left out could not be read (including the ones
    // the last reload could not read at all, each with its unreadableFiles problem; a listed item whose details do not
    // open as a damaged file, one whose file the system would not read as notReadable).
    struct ExportCounts {
        size_t written = 0;
        std::vector<ItemFileProblem> unreadable;
        bool operator==(const ExportCounts&) const = default;
    };

    // The delay of the sync that every saved or deleted item or category asks for, in seconds.
    static constexpr double editSyncDelay = 2;
    // typeField's answer when the session was given no FieldTyper.
    static inline const QString autoTypeMissingText = QStringLiteral("Auto-type is not available in this program.");

    // Loads the workspace list (WorkspaceStore::load) and opens the active workspace's folder: state locked when it
    // holds a vault, else noVault (with lastError when a header is there but cannot be read).
    explicit VaultSession(Services services, QObject* parent = nullptr);
    ~VaultSession() override;

    // MARK: Published state (each has a change signal below, emitted after a change and only for a change)

    State state() const { return state_; }
    // The unlocked vault's items without its category records, newest updatedAt first.
    const std::vector<ItemOverview>& items() const { return items_; }
    // One entry per category record, sorted by name (CategoryInfo.h: sortByName).
    const std::vector<CategoryInfo>& categories() const { return categories_; }
    // The items that cannot be opened: those the last load could not read at all (not in items()), and items listed
    // by their overviews whose details did not open, at the load or when read since (detailsFailure). An item saved
    // or deleted here leaves the list. Kept by lock(); emptied by a workspace switch.
    const std::vector<UUID>& corruptIDs() const { return corruptIDs_; }
    // Of corruptIDs, while unlocked, the items whose file could not be read at all, so that no overview of them is
    // listed, each with why as the last full load found it: the item list shows each as an unreadable row. In the
    // order of corruptIDs.
    std::vector<UnreadableItem> unreadableFiles() const;
    // How many items the unlocked vault holds for the person: those listed and those whose file cannot be read. The
    // Overview, Settings › Vault and the export all count this many (0 while not unlocked).
    size_t itemCount() const;
    // The open vault has a Touch ID slot on this computer. The security settings clear it after removing the slot.
    bool touchIDEnabled() const { return touchIDEnabled_; }
    void setTouchIDEnabled(bool enabled);
    // This computer can prompt for Touch ID (its hardware key store is available). Asked afresh at each call; never
    // true on a computer without the hardware, so screens hide Touch ID there even when a slot exists.
    bool touchIDAvailable() const;
    // The text of the last failed operation. It names one attempt: the success of a key operation (unlock,
    // creation, connection, password change, Touch ID), a lock and a workspace switch clear it; screens that show
    // it may clear or set it (a retry clears it first).
    const std::optional<QString>& lastError() const { return lastError_; }
    void setLastError(std::optional<QString> text);
    // A key operation is running.
    bool busy() const { return busy_; }
    // Requests between screens, which raise and lower them; the session never reads them.
    bool newCategoryRequested() const { return newCategoryRequested_; }
    void setNewCategoryRequested(bool requested);
    bool welcomeRequested() const { return welcomeRequested_; }
    void setWelcomeRequested(bool requested);
    // Never empty, in the order the workspaces were added.
    const std::vector<Workspace>& workspaces() const { return workspaces_; }
    // The id of one of workspaces().
    const UUID& activeWorkspaceID() const { return activeWorkspaceID_; }
    // The workspace whose id is activeWorkspaceID(), else the first.
    Workspace activeWorkspace() const;

    // MARK: Plain members

    // The open vault of the active workspace; null in noVault. Screens may call it directly (item details, edits,
    // deleting items, removing the Touch ID slot), then reload().
    const std::shared_ptr<VaultStore>& store() const { return store_; }
    // The search index over items(); rebuilt by every reload, emptied by lock().
    const SearchIndex& index() const { return index_; }
    // The active workspace's vault folder.
    const std::filesystem::path& vaultURL() const { return vaultURL_; }
    // Null when Services had no makeSync.
    SessionSync* sync() const { return sync_.get(); }
    // Null when Services had no idle source or session events.
    AutoLock* autoLock() const { return autoLock_.get(); }

    // MARK: Vault lifecycle

    // Unlocks store() with the master password. No store: returns at once. Success: lastError cleared, state
    // unlocked with the items loaded, then the synchroniser is told and asked for a sync at once. Failure:
    // lastError ("Wrong password or corrupted data." for a wrong password), state unchanged. A load that fails after
    // the unlock leaves the state unlocked with lastError set and tells the synchroniser nothing. The key derivation
    // and the load both run on the executor; busy stays set until the list is here. `done(true)` follows a success,
    // `done(false)` a failure or an unlock a lock overtook; no store: neither.
    void unlock(const QString& password, std::function<void(bool succeeded)> done = {});
    // Unlocks store() with its Touch ID slot; `done(true)` only on success, as for unlock(). No store or no Touch ID
    // slot: done(false) at once, busy untouched. A cancelled prompt: done(false) without lastError. Changed
    // fingerprints: touchIDEnabled becomes false and lastError "Touch ID enrollment changed. ...".
    void unlockWithBiometrics(std::function<void(bool succeeded)> done = {});
    // Only when unlocked: wipes the store's keys, tells the synchroniser, empties items, categories, the index and
    // lastError and sets the state to locked. Otherwise it changes nothing visible, but still wins over an unlock in
    // flight.
    void lock();
    // Re-reads the item overviews and rebuilds items, categories, corruptIDs, the index and touchIDEnabled, then
    // emits reloaded. Without a store it does nothing. Throws the store's VaultError (VaultError::locked when locked)
    // and changes nothing then. Reads on the calling (main) thread: for a screen's own edits of the store.
    void reload();
    // After a sync: reads on the executor only the items whose manifest version changed since the last load (the
    // whole vault when that is quicker or something does not add up), applies them here as reload() would, emits
    // reloaded and calls `done` with nullptr, or with the load's error (nothing applied). Only while unlocked (else
    // done(nullptr) at once); dropped, `done` included, when a lock or a workspace switch comes meanwhile.
    void reloadChanges(std::function<void(std::exception_ptr)> done = {});

    // MARK: Item actions (item list, item page, main window, quick access, browser bridge)

    // Writes the item through store() on the writer (which stamps updatedAt, raises its version and keeps changed
    // secrets in its history), then here puts the written overview into items, the index and the categories (without
    // reading the vault again), asks the synchroniser for a sync in editSyncDelay and calls `done` with true. A
    // failed write or reload: lastError, and no sync is asked for; `done` says whether the store wrote the item (also
    // true when the reload after it failed). No store: done(false) at once and nothing else. When the vault was
    // locked or another workspace opened since the write was asked, what was written stays for the next load to read
    // and nothing is told here but `done`.
    void save(const ItemOverview& overview, const ItemDetails& details, std::function<void(bool)> done = {});
    // The same for an edit made on `base`, the item file the edited values were read from (VaultStore::ItemCopy):
    // when the item changed since (a sync took another computer's change, another save came first), the store
    // merges the edit into it field by field instead of writing over it (VaultStore::save with a base), and the
    // lists show the merged item. Every path that reads an item and writes it back saves this way.
    void save(const ItemOverview& overview, const ItemDetails& details, Bytes base,
              std::function<void(bool)> done = {});
    // Replaces the item by a tombstone on the writer, then takes it out of items and the index and asks for a sync in
    // editSyncDelay; failures and `done` as for save().
    void deleteItem(const UUID& id, std::function<void(bool)> done = {});
    // Copies a field of the item's details to the clipboard as a concealed copy, cleared after "clipboardSeconds"
    // as the settings hold it now (0 or less: never). "totp" copies the current one-time code instead, or sets
    // lastError "This item has no one-time code.". Otherwise: no store: lastError "The vault is locked."; details
    // that cannot be read: lastError with the error's text; a missing or empty field copies nothing and says
    // nothing. Nothing reaches the clipboard on any failure. True when the value went to the clipboard.
    bool copyField(const std::string& field, const UUID& id);
    // What a person reads when the details of item `id` could not be read, `error` being the store's failure. An item
    // that cannot be opened (VaultError::corruptItem of that id) is named by its title where one is listed ("Item
    // “Mail” is unreadable."; else the error's own text) and counts among corruptIDs from now on, so that
    // whatever counts them learns of it the moment it is read. Any other error is its own text and changes nothing.
    QString detailsFailure(const UUID& id, const std::exception& error);
    // The item's current one-time code (all its digits, no blank), from its "totpSeed" (an otpauth link or a bare
    // Base32 key). nullopt without a store, for unreadable details, without a usable seed, and for a link whose
    // digits or period give no code. Never sets lastError.
    std::optional<QString> oneTimeCode(const UUID& id) const;
    // Types a field of the item into `application` through the FieldTyper and calls `done` once on the main thread
    // with nullopt when it was typed, else the text to show (lastError is left alone). The answers, in the order
    // they are checked: "Auto-type is off. Enable it in Settings → General." while "autoTypeEnabled" is false; "No
    // app to type into. Open Quick Access while the target app is in front." without an application; "username"
    // takes the user name of the item in items() (nothing is decrypted), any other field the item's details (no
    // store: "The vault is locked."; unreadable details: the error's text); "This item has no <field>." for a
    // missing or empty value; then the typer's own failure text. Answers found before typing come at once, inside
    // this call; the typing itself runs on the executor (user-initiated) with the value read here, so a lock that
    // comes meanwhile does not stop it. `done` is dropped when the session goes first.
    void typeField(const std::string& field, const UUID& id, const std::optional<RunningApplication>& application,
                   std::function<void(std::optional<QString>)> done);

    // MARK: Creating a vault

    // Makes a new vault with this master password in vaultURL() and leaves it unlocked (replacing store()), then
    // reloads and tells the synchroniser as an unlock does. Checks neither state nor store: a folder that already
    // holds a vault fails with "A vault already exists at <folder>".
    void createVault(const QString& password);
    // Clones the vault that `config`'s remote holds into vaultURL() and leaves it unlocked (replacing store()), then
    // reloads, tells the synchroniser as an unlock does and hands it `config` and `secret` (the GitHub token,
    // WebDAV password or S3 secret key; none for a folder or git), which it keeps in the new vault. A WebDAV or S3
    // remote is tried first (SessionSync::check: signed in, conditional writes enforced); the others are not.
    // `done(true)` only when every step succeeded. Every failure is lastError: the check's error, "No remote
    // configured." for off, a missing credential, the download's errors ("<path> is missing on the remote." for an
    // empty remote), "A vault already exists at <folder>", "Wrong password or corrupted data."; and up to the
    // unlock nothing of the clone stays behind, not even folders made for it (SyncEngine::bootstrap). Checks
    // neither state nor store. Without a synchroniser nothing is tried and nothing is handed on.
    void connectExisting(const RemoteConfig& config, const std::optional<std::string>& secret, const QString& password,
                         std::function<void(bool succeeded)> done = {});

    // MARK: Plain-JSON export

    // Writes every item of items() that can be read, secrets included, as the core's plain-JSON export document
    // (VaultExport::json: the active workspace's name, category names, the current time) to `file`, mode 0600.
    // The file is replaced whole (AtomicFile): whatever was there before, of whatever mode, is either left as it
    // was or replaced by the complete document, never by part of it. Throws VaultError::locked unless unlocked,
    // VaultError::io "Could not write <file name>." when the file cannot be written, and the document's encoding
    // error unchanged. Items whose details cannot be read are left out and counted.
    ExportCounts exportItems(const std::filesystem::path& file);

    // MARK: Master password and Touch ID

    // Adds a Touch ID slot for this computer: the password unwraps the vault key from the header's first password
    // slot, a hardware key seals it, and the slot is written beside the vault ("touchid.slot"). No store: returns
    // at once. Failure: lastError ("Wrong password or corrupted data.", "Touch ID is not available.", "The vault is
    // locked.", ...); nothing is written.
    void enableTouchID(const QString& password);
    // Re-wraps the vault key under `newPassword` with fresh key-derivation parameters; items and Touch ID slots stay
    // valid. `done(true)` when the password was changed. No store: done(false) at once. A wrong old password:
    // lastError "Wrong password or corrupted data." and nothing changes. Neither reloads nor asks for a sync.
    void changePassword(const QString& oldPassword, const QString& newPassword,
                        std::function<void(bool succeeded)> done = {});

    // MARK: Workspaces
    //
    // Each operation that changes the list or the active workspace stores them (WorkspaceStore::save); when that
    // write fails the change stands in memory and lastError has the write's text.

    // Makes another workspace active: locks, tells the synchroniser, drops the store, empties the item lists and
    // lastError, stores the new active id and opens the new folder (locked, or noVault), then asks for the heads-up
    // "<name>" / "Workspace switched". Ignored while busy, for the active id and for an unknown id.
    void switchWorkspace(const UUID& id);
    // Appends a workspace named `name` (spaces and tabs trimmed: TypedText::trimmed) in a new folder under the
    // workspaces folder (not created until a vault is made there), stores the list and switches to it. Ignored
    // (nullopt) while busy or for a blank name; otherwise returns the new id.
    std::optional<UUID> addWorkspace(const QString& name, const QString& iconName, const QString& colorName);
    // Renames a workspace (spaces and tabs trimmed, line breaks kept) and sets its look. Ignored for an unknown id
    // and for a blank name (the look does not change either). Reopens nothing.
    void updateWorkspace(const UUID& id, const QString& name, const QString& iconName, const QString& colorName);
    // Forgets a workspace on this computer (every entry with that id) and moves its vault folder to the Trash,
    // switching first when it is the active one. Ignored while busy, for an unknown id and for the last workspace.
    // Only a folder directly inside the workspaces folder of the support folder, and used by no other workspace, is
    // moved (WorkspaceTrash); any other is left where it is. Afterwards the heads-up says which: "<name>" /
    // "Removed; its vault folder is in the Trash" or "... stays where it is". A folder that does not exist is no
    // error and shows nothing. A failed move sets lastError; the workspace stays forgotten either way.
    void removeWorkspace(const UUID& id);

    // MARK: Categories

    // The item's category among categories(), or nullopt (no categoryID, or a category not listed).
    std::optional<CategoryInfo> category(const ItemOverview& item) const;
    // Creates a category (no id, or an id not listed: then under exactly that id) or changes a listed one (its name
    // and look; createdAt kept), puts it into categories (without reading the vault again) and asks for a sync in
    // 2 s. Returns the category's id; nullopt when there is no store (silently) or the save failed (lastError).
    // Callers trim the name and refuse blank names.
    std::optional<UUID> saveCategory(const std::optional<UUID>& id, const QString& name, const QString& iconName,
                                     const QString& colorName);
    // Takes every item of the category out of it (same fields and history), deletes the category record, drops its
    // id from the sync selection's excluded categories, changes items and categories to match (without reading the
    // vault again) and asks for a sync in 2 s. No store: nothing. The first failure stops it with lastError; what
    // was written stays written and is listed so.
    void deleteCategory(const UUID& id);

  signals:
    void stateChanged();
    void itemsChanged();
    // After every reload(): the item files may have changed where the overviews did not (a sync's merge keeps the
    // winning edit's overview and time and adds the other side's secrets to its history).
    void reloaded();
    void categoriesChanged();
    // Also when only why an unreadable file cannot be read changed (unreadableFiles).
    void corruptIDsChanged();
    void touchIDEnabledChanged();
    void lastErrorChanged();
    void busyChanged();
    void newCategoryRequestedChanged();
    void welcomeRequestedChanged();
    void workspacesChanged();
    void activeWorkspaceIDChanged();
    // A short confirmation for the notch heads-up display.
    void hudRequested(const QString& title, const QString& detail, double seconds);

  private:
    // (Re)opens the folder at vaultURL(): store and touchIDEnabled from it, state locked; noVault without a header;
    // noVault with lastError when the header cannot be read.
    void openVault();
    // After store() was unlocked or created: state unlocked, the items (`loaded`, or read here when none; a failed
    // load is `loadError`), then the synchroniser.
    void enterUnlocked(std::string_view reason, std::optional<VaultLoad::Full> loaded = std::nullopt,
                       std::exception_ptr loadError = nullptr);
    // Publishes a full load, as reload() does.
    void applyFull(VaultLoad::Full loaded);
    // Publishes the changed items of a sync (a category among them: a full load instead).
    void applyChanges(VaultLoad::Changes changes);
    // save() with or without a base.
    void writeEdit(const ItemOverview& overview, const ItemDetails& details, std::optional<Bytes> base,
                   std::function<void(bool)> done);
    // One item written or deleted here: its place in items and the index, without reading the vault.
    void applySaved(ItemOverview written);
    void applyRemoved(const UUID& id);
    // The members `moved` out of a category listed anew, and the category `removed` (when it went) out of
    // categories; then itemsChanged (for any member) and reloaded.
    void applyCategoryRemoval(std::vector<ItemOverview> moved, const std::optional<UUID>& removed);
    // corruptIDs with `ids` among them: items found just now not to open.
    void countUnopenable(const std::vector<UUID>& ids);
    // versions_ with the item's version as the store has it now, so the next reloadChanges does not read it again.
    void noteVersion(const UUID& id);
    // items and the index without the item; false when it was not listed.
    bool unlist(const UUID& id);
    // items and the index with the item at its place by updatedAt (any earlier entry of its id gone).
    void list(ItemOverview item);
    // A vault made (created or cloned and unlocked) in the background, with its items read there.
    struct NewVault {
        std::shared_ptr<VaultStore> store;
        VaultLoad::Unlocked load;
    };
    // A vault made in `folder` becomes store(), unlocked as enterUnlocked(reason, its load) does; true then. When a
    // lock came since `epoch` it stays locked (and becomes store() only when `folder` is still vaultURL()); false
    // then.
    bool adoptNewVault(NewVault& made, const std::filesystem::path& folder, uint64_t epoch, std::string_view reason);
    // connectExisting from the store construction on, with busy already set.
    void cloneRemote(const RemoteConfig& config, std::shared_ptr<const RemoteSecret> secret,
                     std::shared_ptr<SecureBytes> password, std::function<void(bool)> done);
    // Ends connectExisting before the download: wipes the password, lastError, busy cleared, done(false).
    void failConnection(const std::exception& error, SecureBytes& password, const std::function<void(bool)>& done);
    // The key-operation pattern above. `work` runs on the executor; `apply(Outcome<R>&)` runs here, returns whether
    // the operation succeeded and may throw (the error becomes lastError); `done(succeeded)` runs last.
    template <typename Work, typename Apply>
    void runKeyOperation(Work work, Apply apply, std::function<void(bool)> done = {});
    // An item write: `work` (returning the written overview, or nothing for a delete) runs on the writer, then
    // `apply` with its result here while the vault it wrote to is still open and unlocked, as save() says.
    template <typename Work, typename Apply>
    void writeItem(std::shared_ptr<VaultStore> store, Work work, Apply apply, std::function<void(bool)> done);
    // True while no lock() came since `epoch` was read from lockEpoch_.
    bool stillWanted(uint64_t epoch) const { return lockEpoch_->load() == epoch; }
    void saveWorkspaces();
    void trashRemovedFolder(const Workspace& removed);

    void setState(State state);
    void setBusy(bool busy);
    void setItems(std::vector<ItemOverview> items);
    void setCategories(std::vector<CategoryInfo> categories);
    void setCorruptIDs(std::vector<UUID> ids);
    void setWorkspaces(std::vector<Workspace> workspaces);
    void setActiveWorkspaceID(const UUID& id);

    Services services_;

    State state_ = State::noVault;
    std::vector<ItemOverview> items_;
    std::vector<CategoryInfo> categories_;
    bool newCategoryRequested_ = false;
    bool welcomeRequested_ = false;
    std::vector<UUID> corruptIDs_;
    std::unordered_map<UUID, ItemFileProblem> fileProblems_;  // of the last full load
    bool touchIDEnabled_ = false;
    std::optional<QString> lastError_;
    bool busy_ = false;

    std::shared_ptr<VaultStore> store_;
    SearchIndex index_;
    // The manifest's versions as the last full or partial load saw them; null until a load.
    std::shared_ptr<VaultLoad::Versions> versions_;
    // Counts the items written or deleted here, so a load that began before one knows to look again.
    uint64_t localEdits_ = 0;
    std::unique_ptr<AutoLock> autoLock_;
    std::filesystem::path vaultURL_;
    std::unique_ptr<SessionSync> sync_;

    std::vector<Workspace> workspaces_;
    UUID activeWorkspaceID_;

    // Counts lock() calls. Key operations that end unlocked read it when they start; background work and
    // completions compare it again, so a lock that came meanwhile wins. Shared with the work in flight.
    std::shared_ptr<std::atomic<uint64_t>> lockEpoch_ = std::make_shared<std::atomic<uint64_t>>(0);
    // The item writes' writer when the services give none.
    CallingThreadExecutor callingThread_;
};

template <typename Work, typename Apply>
void VaultSession::writeItem(std::shared_ptr<VaultStore> store, Work work, Apply apply, std::function<void(bool)> done) {
    using Result = std::invoke_result_t<Work&>;
    const uint64_t epoch = lockEpoch_->load();
    auto finish = [this, store, epoch, apply = std::move(apply), done = std::move(done)](Outcome<Result> outcome) mutable {
        // A lock since the write was asked (the lock took the keys) or another workspace: the write is not this
        // window's to apply, nor its failure to tell. A write asked while locked tells that it was.
        const bool current = store == store_ && stillWanted(epoch);
        bool written = false;
        try {
            if constexpr (std::is_void_v<Result>) {
                outcome.value();
                written = true;
                if (current) apply();
            } else {
                Result result = std::move(outcome.value());
                written = true;
                if (current) apply(std::move(result));
            }
        } catch (const std::exception& error) {
            if (current) setLastError(QString::fromUtf8(error.what()));
        }
        if (done) done(written);
    };
    Executor& writer = services_.writer ? *services_.writer : callingThread_;
    writer.run(this, WorkPriority::userInitiated, std::move(work), std::move(finish));
}

template <typename Work, typename Apply>
void VaultSession::runKeyOperation(Work work, Apply apply, std::function<void(bool)> done) {
    setBusy(true);
    using Result = std::invoke_result_t<Work&>;
    services_.executor.run(this, WorkPriority::userInitiated, std::move(work),
                           [this, apply = std::move(apply), done = std::move(done)](Outcome<Result> outcome) mutable {
                               bool succeeded = false;
                               try {
                                   succeeded = apply(outcome);
                               } catch (const std::exception& error) {
                                   setLastError(QString::fromUtf8(error.what()));
                               }
                               setBusy(false);
                               if (done) done(succeeded);
                           });
}

}  // namespace drovane
