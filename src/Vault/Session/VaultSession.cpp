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

namespace drovane {

VaultSession::VaultSession(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    if (services_.makeSync) sync_ = services_.makeSync(*this);

    WorkspaceStore::Loaded loaded = WorkspaceStore::load(services_.settings);
    workspaces_ = std::move(loaded.workspaces);
    activeWorkspaceID_ = loaded.activeID;
    vaultURL_ = activeWorkspace().path;
    openVault();

    if (services_.idleTime && services_.sessionEvents) {
        AppSettings& settings = services_.settings;
        autoLock_ = std::make_unique<AutoLock>([&settings] { return settings.idleLimitSeconds(); }, [this] { lock(); },
                                               services_.scheduler, *services_.idleTime, *services_.sessionEvents);
    }
}

VaultSession::~VaultSession() = default;

// MARK: - Published state

void VaultSession::setState(State state) {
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
    return active != workspaces_.end() ? *active : workspaces_.front();
}

// MARK: - Opening

void VaultSession::openVault() {
    store_.reset();
    setTouchIDEnabled(false);
    if (!VaultStore::exists(vaultURL_)) {
        setState(State::noVault);
        return;
    }
    try {
        store_ = VaultStore::open(vaultURL_, DeviceID::current(services_.settings.defaults()));
        setTouchIDEnabled(store_->hasSecureEnclaveSlot());
        setState(State::locked);
    } catch (const std::exception& error) {
        store_.reset();
        setLastError(QString::fromUtf8(error.what()));
        setState(State::noVault);
    }
}

// MARK: - Unlocking and locking

void VaultSession::unlock(const QString& password) {
    std::shared_ptr<VaultStore> store = store_;
    if (!store) return;
    auto secret = std::make_shared<SecureBytes>(passwordBytes(password));
    const uint64_t epoch = lockEpoch_->load();
    runKeyOperation(
        [store, secret, lockEpoch = lockEpoch_, epoch] {
            WipeOnExit wipe{*secret};
            store->unlock(*secret);  // Argon2id and the manifest's check
            // A lock() that came meanwhile wins: the keys go at once, not only when the result is delivered.
            if (lockEpoch->load() != epoch) store->lock();
        },
        [this, store, epoch](Outcome<void>& outcome) {
            if (!stillWanted(epoch)) {
                store->lock();
                return false;
            }
            outcome.value();
            enterUnlocked("unlock");
            return true;
        });
}

void VaultSession::unlockWithBiometrics(std::function<void(bool)> done) {
    std::shared_ptr<VaultStore> store = store_;
    std::optional<KeySlot> slot = store ? store->secureEnclaveSlot() : std::nullopt;
    if (!slot) {
        if (done) done(false);
        return;
    }
    auto touchIDSlot = std::make_shared<const KeySlot>(std::move(*slot));
    HardwareKeyStore* hardware = services_.hardwareKeys;
    const uint64_t epoch = lockEpoch_->load();
    runKeyOperation(
        [touchIDSlot, hardware] {
            const AuthenticationContext context{"unlock " + std::string(AppIdentity::name)};
            return SecureEnclaveSlot::unwrap(*touchIDSlot, context, *hardware);  // shows the prompt
        },
        [this, store, epoch](Outcome<SecureBytes>& outcome) {
            if (!stillWanted(epoch)) return false;  // the key is wiped with the outcome
            try {
                store->unlockWithVaultKey(outcome.value());
            } catch (const VaultError& error) {
                if (error.kind() == VaultError::Kind::cancelled) return false;
                if (error.kind() == VaultError::Kind::biometryChanged) setTouchIDEnabled(false);
                throw;
            }
            enterUnlocked("unlock");
            return true;
        },
        std::move(done));
}

void VaultSession::enterUnlocked(std::string_view reason) {
    setState(State::unlocked);
    reload();
    if (sync_ && store_) {
        sync_->vaultUnlocked(store_);
        sync_->requestSync(reason, 0);
    }
}

void VaultSession::lock() {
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
    for (ItemOverview& item : items_) wipe(item);
    setItems({});
    setCategories({});
    setState(State::locked);
}

void VaultSession::reload() {
    std::shared_ptr<VaultStore> store = store_;
    if (!store) return;
    VaultStore::LoadResult loaded = store->loadOverviews();
    std::vector<ItemOverview> items;
    std::vector<CategoryInfo> categories;
    for (ItemOverview& overview : loaded.items) {
        if (overview.type != ItemType::category) {
            items.push_back(std::move(overview));
            continue;
        }
        CategoryInfo category{overview.id(), QString::fromStdString(overview.title)};
        try {
            const ItemDetails details = store->details(overview.id());
            if (auto icon = details.fields.find("icon"); icon != details.fields.end())
                category.iconName = QString::fromStdString(icon->second);
            if (auto color = details.fields.find("color"); color != details.fields.end())
                category.colorName = QString::fromStdString(color->second);
        } catch (const std::exception&) {
            // Listed with the default look: the category's name and members still matter more than its look.
        }
        categories.push_back(std::move(category));
    }
    sortByName(categories);

    // The index first: listeners of itemsChanged search it.
    index_ = SearchIndex(items);
    setItems(std::move(items));
    setCategories(std::move(categories));
    setCorruptIDs(std::move(loaded.corrupt));
    setTouchIDEnabled(store->hasSecureEnclaveSlot());
    emit reloaded();
}

// MARK: - Creating

void VaultSession::createVault(const QString& password) {
    auto secret = std::make_shared<SecureBytes>(passwordBytes(password));
    const std::filesystem::path folder = vaultURL_;
    const KDFParams params = services_.freshKDFParams();
    UserDefaults* defaults = &services_.settings.defaults();
    const uint64_t epoch = lockEpoch_->load();
    runKeyOperation(
        [folder, secret, params, defaults, lockEpoch = lockEpoch_, epoch] {
            WipeOnExit wipe{*secret};
            std::shared_ptr<VaultStore> store =
                VaultStore::create(folder, *secret, params, DeviceID::current(*defaults));
            if (lockEpoch->load() != epoch) store->lock();
            return store;
        },
        [this, folder, epoch](Outcome<std::shared_ptr<VaultStore>>& outcome) {
            return adoptNewVault(outcome.value(), folder, epoch, "create");
        });
}

bool VaultSession::adoptNewVault(const std::shared_ptr<VaultStore>& store, const std::filesystem::path& folder,
                                 uint64_t epoch, std::string_view reason) {
    if (!stillWanted(epoch)) {
        // The new vault exists either way; a lock that came meanwhile leaves it locked, and a switch to another
        // workspace leaves it where it was made.
        store->lock();
        if (folder == vaultURL_) {
            store_ = store;
            setTouchIDEnabled(false);
            setState(State::locked);
        }
        return false;
    }
    store_ = store;
    setTouchIDEnabled(false);
    enterUnlocked(reason);
    return true;
}

}  // namespace drovane
