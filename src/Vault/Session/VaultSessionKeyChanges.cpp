// The session's changes to how the vault opens: a Touch ID slot for this computer, a new master password.

#include <string>

#include "AppIdentity.h"
#include "Crypto/SecureEnclaveSlot.h"
#include "Session/PasswordBytes.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"

namespace drovane {

// The password becomes SecureBytes on the calling thread, so only those bytes reach the work. The
// work unwraps the vault key through the first password slot and makes a Secure Enclave slot, and
// the completion adds that slot to the store.
void VaultSession::enableTouchID(const QString& password) {
    std::shared_ptr<VaultStore> store = store_;
    if (!store) return;
    auto secret = std::make_shared<SecureBytes>(passwordBytes(password));
    HardwareKeyStore* hardware = services_.hardwareKeys;
    runKeyOperation(
        [store, secret, hardware] {
            const std::optional<KeySlot> passwordSlot = store->header().firstPasswordSlot();
            // Without a password slot the vault key cannot be reached, which is reported as a
            // corrupt header.
            if (!passwordSlot) throw VaultError::corruptHeader();
            WipeOnExit wipe{*secret};
            SecureBytes vaultKey = passwordSlot->unwrap(*secret);  // wiped when it goes out of scope
            const AuthenticationContext context{"enable Touch ID for " + std::string(AppIdentity::name)};
            return SecureEnclaveSlot::make(vaultKey, context, *hardware);
        },
        [this, store](Outcome<KeySlot>& outcome) {
            // value() throws when the work failed, so the slot is added and Touch ID is marked on
            // only after success.
            store->addSecureEnclaveSlot(outcome.value());
            setLastError(std::nullopt);
            setTouchIDEnabled(true);
            return true;
        });
}

void VaultSession::changePassword(const QString& oldPassword, const QString& newPassword,
                                  std::function<void(bool)> done) {
    std::shared_ptr<VaultStore> store = store_;
    if (!store) {
        if (done) done(false);
        return;
    }
    auto oldSecret = std::make_shared<SecureBytes>(passwordBytes(oldPassword));
    auto newSecret = std::make_shared<SecureBytes>(passwordBytes(newPassword));
    // Fresh KDF parameters are taken here on the calling thread and copied into the work.
    const KDFParams params = services_.freshKDFParams();
    runKeyOperation(
        [store, oldSecret, newSecret, params] {
            WipeOnExit wipeOld{*oldSecret}, wipeNew{*newSecret};
            store->changePassword(*oldSecret, *newSecret, params);
        },
        [this](Outcome<void>& outcome) {
            // Rethrows a failed change, so lastError is cleared only after the new password is in
            // place.
            outcome.value();
            setLastError(std::nullopt);
            return true;
        },
        std::move(done));
}

}  // namespace drovane
