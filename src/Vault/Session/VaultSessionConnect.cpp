// Connecting this computer to a vault that already lives in a remote store: try the remote, clone it, unlock.

#include "Session/AppSettings.h"
#include "Session/PasswordBytes.h"
#include "Session/SessionSync.h"
#include "Session/VaultSession.h"
#include "Store/DeviceID.h"
#include "Store/VaultStore.h"
#include "Sync/RemoteConfig.h"
#include "Sync/RemoteStore.h"
#include "Sync/SyncEngine.h"

namespace drovane {

void VaultSession::connectExisting(const RemoteConfig& config, const std::optional<std::string>& secret,
                                   const QString& password, std::function<void(bool)> done) {
    setBusy(true);
    auto typedPassword = std::make_shared<SecureBytes>(passwordBytes(password));
    // Overwritten when the last step that needs it is done with it.
    auto typedSecret = std::make_shared<const RemoteSecret>(RemoteSecret{secret});
    const bool tried = config.kind() == RemoteConfig::Kind::webdav || config.kind() == RemoteConfig::Kind::s3;
    if (!tried || !sync_) {
        cloneRemote(config, std::move(typedSecret), std::move(typedPassword), std::move(done));
        return;
    }
    // Only these two can accept writes without honouring the conditions the sync relies on: refuse them before
    // anything is downloaded.
    sync_->check(config, typedSecret->text,
                 [this, config, typedSecret, typedPassword, done = std::move(done)](Outcome<QString> outcome) mutable {
                     try {
                         outcome.value();
                     } catch (const std::exception& error) {
                         return failConnection(error, *typedPassword, done);
                     }
                     cloneRemote(config, std::move(typedSecret), std::move(typedPassword), std::move(done));
                 });
}

void VaultSession::failConnection(const std::exception& error, SecureBytes& password,
                                  const std::function<void(bool)>& done) {
    password.wipe();
    setLastError(QString::fromUtf8(error.what()));
    setBusy(false);
    if (done) done(false);
}

void VaultSession::cloneRemote(const RemoteConfig& config, std::shared_ptr<const RemoteSecret> secret,
                               std::shared_ptr<SecureBytes> password, std::function<void(bool)> done) {
    std::shared_ptr<RemoteStore> remote;
    try {
        remote = services_.makeRemoteStore ? services_.makeRemoteStore(config, secret->text)
                                           : config.makeStore(secret->text);
    } catch (const std::exception& error) {
        return failConnection(error, *password, done);
    }
    const std::filesystem::path folder = vaultURL_;
    UserDefaults* defaults = &services_.settings.defaults();
    const uint64_t epoch = lockEpoch_->load();
    runKeyOperation(
        [remote, folder, password, defaults, lockEpoch = lockEpoch_, epoch] {
            NewVault made;
            {
                WipeOnExit wipe{*password};
                // Downloads into a hidden staging folder beside `folder`, moves it into place and unlocks it; on any
                // failure it removes all of that again.
                made.store = SyncEngine::bootstrap(*remote, folder, *password, DeviceID::current(*defaults));
            }
            made.load = VaultLoad::afterUnlock(*made.store, *lockEpoch, epoch);
            return made;
        },
        [this, folder, epoch, config, secret](Outcome<NewVault>& outcome) {
            if (!adoptNewVault(outcome.value(), folder, epoch, "connect")) return false;
            // After the request for the configuration the clone brought (none: it is a local secret), so the
            // chosen one is stored and synced next.
            if (sync_) sync_->apply(config, secret->text, false);
            return true;
        },
        std::move(done));
}

}  // namespace drovane
