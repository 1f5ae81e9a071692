/*
 * Carries the session through its states. The constructor loads the workspaces and opens the
 * active folder, openVault sets noVault or locked, and each key operation unlocks or creates on
 * the executor, then hands its load to enterUnlocked on the main thread. lockEpoch_ ties these
 * together: work and completions compare the epoch read at their start, so a lock() in between
 * makes them lock the store again and drop their result. Loaded items reach the published lists
 * through applyFull (a whole load) or through applyChanges, applySaved and applyRemoved (one item
 * at a time via list and unlist). These keep items_ and index_ in step and record manifest
 * versions in versions_ for the next reloadChanges.
 */
#include "Session/VaultSession.h"

#include <algorithm>
#include <string>

#include "AppIdentity.h"
#include "Crypto/SecureEnclaveSlot.h"
#include "Session/AppSettings.h"
#include "Session/AssignIfChanged.h"
#include "Session/AutoLock.h"
#include "Session/PasswordBytes.h"
#include "Session/SessionSync.h"
#include "Session/WorkspaceStore.h"
#include "Store/DeviceID.h"
#include "Store/VaultStore.h"
#include "VaultError.h"

namespace drovane {

VaultSession::VaultSession(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    // Made first; the factory receives *this while construction is still under way, so it may keep
    // the session but must not call it yet.
    if (services_.makeSync) sync_ = services_.makeSync(*this);

    WorkspaceStore::Loaded loaded = WorkspaceStore::load(services_.settings);
    workspaces_ = std::move(loaded.workspaces);
    activeWorkspaceID_ = loaded.activeID;
    // The active workspace's path, or the first workspace's when the stored active id names none
    // (activeWorkspace).
    vaultURL_ = activeWorkspace().path;
    openVault();

    if (services_.idleTime && services_.sessionEvents) {
        AppSettings& settings = services_.settings;
        // The limit is passed as a function that reads settings, not as a fixed number; locking
        // goes through lock(), so it also wins over unlocks in flight.
        autoLock_ = std::make_unique<AutoLock>([&settings] { return settings.idleLimitSeconds(); }, [this] { lock(); },
                                               services_.scheduler, *services_.idleTime, *services_.sessionEvents);
    }
}

VaultSession::~VaultSession() = default;

// MARK: - Published state

void VaultSession::setState(State state) {
    // Each setter emits only when assignIfChanged reports a real change, so assigning an equal
    // value stays silent.
    if (assignIfChanged(state_, state)) emit stateChanged();
}

void VaultSession::setBusy(bool busy) {
    if (assignIfChanged(busy_, busy)) emit busyChanged();
}

void VaultSession::setItems(std::vector<ItemOverview> items) {
    if (assignIfChanged(items_, std::move(items))) emit itemsChanged();
}

void VaultSession::setCategories(std::vector<CategoryInfo> categories) {
    if (assignIfChanged(categories_, std::move(categories))) emit categoriesChanged();
}

void VaultSession::setCorruptIDs(std::vector<UUID> ids) {
    if (assignIfChanged(corruptIDs_, std::move(ids))) emit corruptIDsChanged();
}

std::vector<UnreadableItem> VaultSession::unreadableFiles() const {
    std::vector<UnreadableItem> unlisted;
    // Empty while not unlocked, even though corruptIDs_ outlives lock().
    if (state_ != State::unlocked) return unlisted;
    for (const UUID& id : corruptIDs_) {
        // An id that still has a listed overview already shows as a row (its details failed, not
        // its file), so it is skipped here.
        if (std::ranges::find(items_, id, &ItemOverview::id) != items_.end()) continue;
        auto problem = fileProblems_.find(id);
        // An id without an entry in fileProblems_ gets a default-constructed ItemFileProblem.
        unlisted.push_back({id, problem != fileProblems_.end() ? problem->second : ItemFileProblem{}});
    }
    return unlisted;
}

size_t VaultSession::itemCount() const {
    // Example: 40 listed items and corruptIDs of 3, of which 2 are listed, gives 40 + 1 = 41.
    return state_ == State::unlocked ? items_.size() + unreadableFiles().size() : 0;
}

void VaultSession::setTouchIDEnabled(bool enabled) {
    if (assignIfChanged(touchIDEnabled_, enabled)) emit touchIDEnabledChanged();
}

bool VaultSession::touchIDAvailable() const {
    return services_.hardwareKeys != nullptr && services_.hardwareKeys->isAvailable();
}

void VaultSession::setLastError(std::optional<QString> text) {
    if (assignIfChanged(lastError_, std::move(text))) emit lastErrorChanged();
}

void VaultSession::setNewCategoryRequested(bool requested) {
    if (assignIfChanged(newCategoryRequested_, requested)) emit newCategoryRequestedChanged();
}

void VaultSession::setWelcomeRequested(bool requested) {
    if (assignIfChanged(welcomeRequested_, requested)) emit welcomeRequestedChanged();
}

void VaultSession::setWorkspaces(std::vector<Workspace> workspaces) {
    if (assignIfChanged(workspaces_, std::move(workspaces))) emit workspacesChanged();
}

void VaultSession::setActiveWorkspaceID(const UUID& id) {
    if (assignIfChanged(activeWorkspaceID_, id)) emit activeWorkspaceIDChanged();
}

Workspace VaultSession::activeWorkspace() const {
    auto active = std::ranges::find(workspaces_, activeWorkspaceID_, &Workspace::id);
    // Falls back to the first workspace; the list is kept non-empty, so front() has an element.
    return active != workspaces_.end() ? *active : workspaces_.front();
}

// MARK: - Opening

void VaultSession::openVault() {
    // The previous store goes first, so a failed open below leaves store() null, as noVault
    // requires.
    store_.reset();
    setTouchIDEnabled(false);
    // A folder without a vault is not an error: noVault and no lastError.
    if (!VaultStore::exists(vaultURL_)) {
        setState(State::noVault);
        return;
    }
    try {
        store_ = VaultStore::open(vaultURL_, DeviceID::current(services_.settings.defaults()));
        // Touch ID counts as enabled only when this vault has a slot; every other path through
        // here leaves it false.
        setTouchIDEnabled(store_->hasSecureEnclaveSlot());
        setState(State::locked);
    } catch (const std::exception& error) {
        store_.reset();
        setLastError(QString::fromUtf8(error.what()));
        setState(State::noVault);
    }
}

// MARK: - Unlocking and locking

void VaultSession::unlock(const QString& password, std::function<void(bool)> done) {
    // The local copy keeps the store alive for the background work even if a workspace switch
    // replaces store_.
    std::shared_ptr<VaultStore> store = store_;
    if (!store) return;
    // The password bytes sit behind a shared pointer so the executor's closure can own them;
    // WipeOnExit wipes them when its block ends.
    auto secret = std::make_shared<SecureBytes>(passwordBytes(password));
    // Read before the work starts: if lock() increments it meanwhile, afterUnlock relocks the
    // store and the completion below drops the result.
    const uint64_t epoch = lockEpoch_->load();
    runKeyOperation(
        [store, secret, lockEpoch = lockEpoch_, epoch] {
            {
                WipeOnExit wipe{*secret};
                store->unlock(*secret);  // Argon2id and the manifest's check
            }
            // Also on the executor, so the first full load happens off the main thread; a lock
            // seen here yields an empty Unlocked.
            return VaultLoad::afterUnlock(*store, *lockEpoch, epoch);
        },
        [this, store, epoch](Outcome<VaultLoad::Unlocked>& outcome) {
            // A lock came after the background load: the keys that unlock installed are removed
            // again, and the operation counts as failed.
            if (!stillWanted(epoch)) {
                store->lock();
                return false;
            }
            // value() rethrows a failed unlock, such as a wrong password; runKeyOperation turns
            // that into lastError.
            VaultLoad::Unlocked& unlocked = outcome.value();
            enterUnlocked("unlock", std::move(unlocked.loaded), unlocked.loadError);
            return true;
        },
        std::move(done));
}

void VaultSession::unlockWithBiometrics(std::function<void(bool)> done) {
    std::shared_ptr<VaultStore> store = store_;
    // Without a store or a Touch ID slot nothing starts, and busy is never set.
    std::optional<KeySlot> slot = store ? store->secureEnclaveSlot() : std::nullopt;
    if (!slot) {
        if (done) done(false);
        return;
    }
    auto touchIDSlot = std::make_shared<const KeySlot>(std::move(*slot));
    HardwareKeyStore* hardware = services_.hardwareKeys;
    const uint64_t epoch = lockEpoch_->load();
    runKeyOperation(
        [store, touchIDSlot, hardware, lockEpoch = lockEpoch_, epoch] {
            const AuthenticationContext context{"unlock " + std::string(AppIdentity::name)};
            {
                // Unwrapping shows the system's authentication prompt with the context's text; the
                // vault key it yields lives only in this block.
                SecureBytes vaultKey = SecureEnclaveSlot::unwrap(*touchIDSlot, context, *hardware);  // the prompt
                store->unlockWithVaultKey(vaultKey);
            }
            return VaultLoad::afterUnlock(*store, *lockEpoch, epoch);
        },
        [this, store, epoch](Outcome<VaultLoad::Unlocked>& outcome) {
            if (!stillWanted(epoch)) {
                store->lock();
                return false;
            }
            VaultLoad::Unlocked* unlocked = nullptr;
            // The unlock's error is inspected here before runKeyOperation sees it, because two
            // kinds need handling of their own.
            try {
                unlocked = &outcome.value();
            } catch (const VaultError& error) {
                // A cancelled prompt counts as a failure but returns before the rethrow, so
                // lastError stays as it was.
                if (error.kind() == VaultError::Kind::cancelled) return false;
                // Changed enrolment means the slot can no longer unwrap: Touch ID shows as off,
                // and the rethrow still puts the error in lastError.
                if (error.kind() == VaultError::Kind::biometryChanged) setTouchIDEnabled(false);
                throw;
            }
            enterUnlocked("unlock", std::move(unlocked->loaded), unlocked->loadError);
            return true;
        },
        std::move(done));
}

void VaultSession::enterUnlocked(std::string_view reason, std::optional<VaultLoad::Full> loaded,
                                 std::exception_ptr loadError) {
    // The attempts that failed before this one are over; the unlocked window starts without their error.
    setLastError(std::nullopt);
    // The state turns unlocked before the items are applied, so a failing load still leaves the
    // vault unlocked with lastError set.
    setState(State::unlocked);
    try {
        // A background load failure is rethrown so a single catch reports it; with no background
        // load, the items are read now on the main thread.
        if (loadError) std::rethrow_exception(loadError);
        if (loaded)
            applyFull(std::move(*loaded));
        else
            reload();
    } catch (const std::exception& error) {
        setLastError(QString::fromUtf8(error.what()));
        // After a load failure the synchroniser is not told.
        return;
    }
    if (sync_ && store_) {
        sync_->vaultUnlocked(store_);
        // A delay of 0 asks for a sync at once, unlike the editSyncDelay used after edits.
        sync_->requestSync(reason, 0);
    }
}

void VaultSession::lock() {
    // Incremented first, even when not unlocked, so every operation that read the old epoch drops
    // its result.
    lockEpoch_->fetch_add(1);
    if (state_ != State::unlocked) {
        // Keys an unlock in flight may already have installed go now; its completion will be dropped.
        if (store_) store_->lock();
        return;
    }
    if (store_) store_->lock();
    if (sync_) sync_->vaultLocked();
    // The index first: listeners of the lists' signals search it. Nothing of the vault stays in memory: the
    // texts are wiped before they are let go.
    index_.wipe();
    // Without versions, the next reloadChanges does a full load.
    versions_.reset();
    // Each overview is wiped in place before setItems releases the vector.
    for (ItemOverview& item : items_) wipe(item);
    setItems({});
    setCategories({});
    // What failed while unlocked is no concern of the lock screen, which opens clean.
    setLastError(std::nullopt);
    setState(State::locked);
}

void VaultSession::reload() {
    std::shared_ptr<VaultStore> store = store_;
    // Errors from VaultLoad::full propagate to the caller, and nothing is published then.
    if (!store) return;
    applyFull(VaultLoad::full(*store));
}

void VaultSession::reloadChanges(std::function<void(std::exception_ptr)> done) {
    std::shared_ptr<VaultStore> store = store_;
    if (!store || state_ != State::unlocked) {
        if (done) done(nullptr);
        return;
    }
    struct Loaded {
        std::optional<VaultLoad::Changes> changes;
        std::optional<VaultLoad::Full> full;
    };
    const uint64_t epoch = lockEpoch_->load();
    // A count that differs at completion means an item was saved or deleted here while the
    // background load read files.
    const uint64_t edits = localEdits_;
    services_.executor.run(
        this, WorkPriority::utility,
        [store, before = versions_] {
            Loaded loaded;
            // No versions yet (no load so far, after a lock, or after a category removal) goes
            // straight to a full load.
            if (before) loaded.changes = VaultLoad::changes(*store, *before);
            if (!loaded.changes) loaded.full = VaultLoad::full(*store);
            return loaded;
        },
        [this, store, epoch, edits, done = std::move(done)](Outcome<Loaded> outcome) {
            // Dropped, done included, after a lock, after a workspace switch that replaced the
            // store, or when no longer unlocked.
            if (!stillWanted(epoch) || store != store_ || state_ != State::unlocked) return;
            if (!outcome.succeeded()) {
                if (done) done(outcome.error());
                return;
            }
            Loaded& loaded = outcome.value();
            if (loaded.full)
                applyFull(std::move(*loaded.full));
            else
                applyChanges(std::move(*loaded.changes));
            // An item written here after the load read the files may show as it was before: look once more (the
            // versions read before the files make the edit count as changed).
            if (localEdits_ != edits) reloadChanges();
            if (done) done(nullptr);
        });
}

void VaultSession::applyFull(VaultLoad::Full loaded) {
    // The index first: listeners of itemsChanged search it.
    index_ = std::move(loaded.index);
    versions_ = std::move(loaded.versions);
    setItems(std::move(loaded.items));
    setCategories(std::move(loaded.categories));
    // A file's problem may change while the same items stay unreadable (a missing file put back damaged, say).
    const bool problemsChanged = assignIfChanged(fileProblems_, std::move(loaded.fileProblems));
    // With the same ids but new reasons, setCorruptIDs would stay silent, so the signal is emitted
    // here; when the ids differ, setCorruptIDs emits instead, giving one signal either way.
    if (loaded.corrupt == corruptIDs_ && problemsChanged) emit corruptIDsChanged();
    setCorruptIDs(std::move(loaded.corrupt));
    setTouchIDEnabled(loaded.touchIDEnabled);
    emit reloaded();
}

void VaultSession::applyChanges(VaultLoad::Changes changes) {
    // A removed id that is a listed category cannot be applied item by item.
    const bool categoryGone = std::ranges::any_of(changes.removed, [this](const UUID& id) {
        return std::ranges::find(categories_, id, &CategoryInfo::id) != categories_.end();
    });
    if (categoryGone) {
        // Dropping versions_ makes the reloadChanges below take the full path, since `before` is
        // then null.
        versions_.reset();
        reloadChanges();  // without versions: one full load
        return;
    }
    bool changed = false;
    // |= collects every removal, so a single itemsChanged covers them all.
    for (const UUID& id : changes.removed) changed |= unlist(id);
    std::vector<UUID> corrupt = corruptIDs_;
    for (ItemOverview& item : changes.saved) {
        // An item read back successfully is no longer unopenable.
        std::erase(corrupt, item.id());
        // list emits nothing; itemsChanged is emitted once, after both loops.
        list(std::move(item));
        changed = true;
    }
    // This load's versions replace the old ones only after every change is applied.
    versions_ = std::move(changes.versions);
    if (changed) emit itemsChanged();
    setCorruptIDs(std::move(corrupt));
    emit reloaded();
}

void VaultSession::noteVersion(const UUID& id) {
    if (!versions_ || !store_) return;
    // Shared with a reload in flight, which must keep the versions it started from.
    if (versions_.use_count() > 1) versions_ = std::make_shared<VaultLoad::Versions>(*versions_);
    // An id the store no longer versions is erased from the map; entries are keyed by
    // uuidString().
    if (std::optional<uint64_t> version = store_->itemVersion(id))
        (*versions_)[id.uuidString()] = *version;
    else
        versions_->erase(id.uuidString());
}

void VaultSession::applySaved(ItemOverview written) {
    // Counted first, so a reloadChanges already in flight sees the edit and loads once more.
    ++localEdits_;
    noteVersion(written.id());
    // Category records are not among items; reload() rebuilds the categories on this thread and
    // may throw to the caller.
    if (written.type == ItemType::category) {
        reload();
        return;
    }
    const UUID id = written.id();
    list(std::move(written));
    emit itemsChanged();
    // The written item opens, so it leaves corruptIDs; setCorruptIDs stays silent when it was not
    // there.
    std::vector<UUID> corrupt = corruptIDs_;
    std::erase(corrupt, id);
    setCorruptIDs(std::move(corrupt));
    emit reloaded();
}

void VaultSession::applyRemoved(const UUID& id) {
    ++localEdits_;
    noteVersion(id);
    // A removed category is handled by a full reload, as in applySaved.
    if (std::ranges::find(categories_, id, &CategoryInfo::id) != categories_.end()) {
        reload();
        return;
    }
    if (unlist(id)) emit itemsChanged();
    std::vector<UUID> corrupt = corruptIDs_;
    std::erase(corrupt, id);
    setCorruptIDs(std::move(corrupt));
    emit reloaded();
}

bool VaultSession::unlist(const UUID& id) {
    // Linear search by id; the index loses the entry too, so search results never point at an
    // unlisted item.
    auto found = std::ranges::find(items_, id, &ItemOverview::id);
    if (found == items_.end()) return false;
    items_.erase(found);
    index_.remove(id);
    return true;
}

void VaultSession::list(ItemOverview item) {
    const auto listed = std::ranges::find(items_, item.id(), &ItemOverview::id);
    // A new item: index_.put receives it at its position before it is moved into items_.
    if (listed == items_.end()) {
        const size_t position = VaultLoad::newestFirstPosition(items_, item);
        index_.put(item, position);
        items_.insert(items_.begin() + std::ptrdiff_t(position), std::move(item));
        return;
    }
    // A listed item: replaceNewestFirst moves only the elements between the old and new places and
    // returns where the item landed; the index reads the stored element because `item` has been
    // moved.
    const size_t position = VaultLoad::replaceNewestFirst(items_, listed, std::move(item));
    index_.put(items_[position], position);
}

// MARK: - Creating

void VaultSession::createVault(const QString& password) {
    auto secret = std::make_shared<SecureBytes>(passwordBytes(password));
    // Copied now because by completion vaultURL_ may name another workspace, which adoptNewVault
    // compares against.
    const std::filesystem::path folder = vaultURL_;
    const KDFParams params = services_.freshKDFParams();
    // A pointer goes to the executor; the services' references outlive the session.
    UserDefaults* defaults = &services_.settings.defaults();
    const uint64_t epoch = lockEpoch_->load();
    runKeyOperation(
        [folder, secret, params, defaults, lockEpoch = lockEpoch_, epoch] {
            NewVault made;
            {
                WipeOnExit wipe{*secret};
                made.store = VaultStore::create(folder, *secret, params, DeviceID::current(*defaults));
            }
            made.load = VaultLoad::afterUnlock(*made.store, *lockEpoch, epoch);
            return made;
        },
        [this, folder, epoch](Outcome<NewVault>& outcome) {
            // createVault takes no completion callback, so none is passed on.
            return adoptNewVault(outcome.value(), folder, epoch, "create");
        });
}

bool VaultSession::adoptNewVault(NewVault& made, const std::filesystem::path& folder, uint64_t epoch,
                                 std::string_view reason) {
    const std::shared_ptr<VaultStore>& store = made.store;
    // A lock came since the work started.
    if (!stillWanted(epoch)) {
        // The new vault exists either way; a lock that came meanwhile leaves it locked, and a switch to another
        // workspace leaves it where it was made.
        store->lock();
        // Adopted only while the active folder is still the one the vault was made in; after a
        // switch, the other workspace's store stays.
        if (folder == vaultURL_) {
            store_ = store;
            setTouchIDEnabled(false);
            setState(State::locked);
        }
        return false;
    }
    store_ = store;
    // A vault just made has no Touch ID slot.
    setTouchIDEnabled(false);
    enterUnlocked(reason, std::move(made.load.loaded), made.load.loadError);
    return true;
}

}  // namespace drovane
