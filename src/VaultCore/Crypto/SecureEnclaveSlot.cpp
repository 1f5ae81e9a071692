/*
 * Wraps the vault key for a hardware P-256 key using ephemeral-static ECDH. make creates the
 * hardware key and a software key that exists only during the call. It derives an AEAD key from
 * their shared secret with HKDF, then stores the ephemeral public key followed by the sealed box.
 * unwrap reverses this with the stored hardware key, and its agreement step is where the user is
 * prompted. Both do their work inside mappingErrors, and mapError turns hardware-key errors into
 * vault errors.
 */
#include "Crypto/SecureEnclaveSlot.h"

#include "Crypto/AEAD.h"
#include "Crypto/KDF.h"
#include "Crypto/P256PrivateKey.h"

namespace drovane::SecureEnclaveSlot {

static_assert(hkdfInfo.size() == 16);

namespace {

using Domain = HardwareKeyError::Domain;

SecureBytes keyEncryptionKey(const SecureBytes& sharedSecret) {
    // HKDF with no salt turns the ECDH secret into a key of AEAD::keyBytes.
    return KDF::hkdfSHA256(sharedSecret.view(), {}, asBytes(hkdfInfo), AEAD::keyBytes);
}

// Runs `body`, letting VaultErrors through and turning every other error into one.
template <class Body>
auto mappingErrors(Body&& body) -> decltype(body()) {
    // The HardwareKeyError handler is listed before the generic one, which maps every other
    // std::exception to biometryUnavailable.
    try {
        return body();
    } catch (const VaultError&) {
        throw;
    } catch (const HardwareKeyError& error) {
        throw mapError(error);
    } catch (const std::exception&) {
        throw VaultError::biometryUnavailable();
    }
}

}  // namespace

bool isAvailable(HardwareKeyStore& store) { return store.isAvailable(); }

KeySlot make(const SecureBytes& vaultKey, const AuthenticationContext& context, HardwareKeyStore& store) {
    return mappingErrors([&] {
        auto access = store.makeAccessControl(AccessControl::Protection::whenUnlockedThisDeviceOnly,
                                              AccessControl::privateKeyUsage | AccessControl::biometryCurrentSet);
        // Without an access control the key cannot be protected, and this is reported as biometry
        // being unavailable.
        if (!access) throw VaultError::biometryUnavailable();
        std::unique_ptr<HardwareKey> hardwareKey = store.createKey(*access, context);
        P256PrivateKey ephemeral = P256PrivateKey::generate();
        SecureBytes kek = keyEncryptionKey(ephemeral.sharedSecret(hardwareKey->publicKeyRaw()));
        Bytes wrappedKey = ephemeral.publicKeyRaw();
        Bytes box = AEAD::seal(vaultKey, kek, asBytes(KeySlot::secureEnclaveAAD));
        // unwrap splits the data at the same 64-byte offset, so this order is part of the format.
        wrappedKey.insert(wrappedKey.end(), box.begin(), box.end());
        // The ephemeral private key is freed on return, so only the hardware key can recompute the
        // shared secret.
        return KeySlot(KeySlot::SecureEnclave{hardwareKey->dataRepresentation(), std::move(wrappedKey)});
    });
}

SecureBytes unwrap(const KeySlot& slot, const AuthenticationContext& context, HardwareKeyStore& store) {
    const KeySlot::SecureEnclave* enclaveSlot = slot.asSecureEnclave();
    if (enclaveSlot == nullptr) throw VaultError::authenticationFailed();
    ByteView wrapped = enclaveSlot->wrappedKey;
    // The data needs the 64-byte public key plus at least one byte of box; shorter data is
    // rejected before the hardware key store is touched.
    if (wrapped.size() < P256PrivateKey::publicKeyRawBytes + 1) throw VaultError::corruptHeader();
    return mappingErrors([&] {
        std::unique_ptr<HardwareKey> hardwareKey = store.restoreKey(enclaveSlot->keyData, context);
        ByteView ephemeralPublicKey = wrapped.first(P256PrivateKey::publicKeyRawBytes);
        P256PrivateKey::checkPublicKeyRaw(ephemeralPublicKey);  // a bad point never reaches the prompt
        SecureBytes kek = keyEncryptionKey(hardwareKey->sharedSecret(ephemeralPublicKey));  // prompts
        return AEAD::open(wrapped.subspan(P256PrivateKey::publicKeyRawBytes), kek, asBytes(KeySlot::secureEnclaveAAD));
    });
}

VaultError mapError(const HardwareKeyError& error) {
    switch (error.domain()) {
        case Domain::localAuthentication:
            switch (error.code()) {
                case HardwareKeyError::userCancel:
                case HardwareKeyError::userFallback:
                case HardwareKeyError::systemCancel:
                case HardwareKeyError::appCancel:
                    return VaultError::cancelled();
                case HardwareKeyError::passcodeNotSet:
                case HardwareKeyError::biometryNotAvailable:
                case HardwareKeyError::biometryNotEnrolled:
                case HardwareKeyError::biometryLockout:
                    return VaultError::biometryUnavailable();
                default:
                    return VaultError::authenticationFailed();
            }
        case Domain::osStatus:
            switch (error.code()) {
                case HardwareKeyError::statusUserCanceled:
                    return VaultError::cancelled();
                case HardwareKeyError::statusAuthFailed:
                case HardwareKeyError::statusItemNotFound:
                    // An authentication failure or a missing item from the key store is reported
                    // as biometryChanged rather than as a wrong credential.
                    return VaultError::biometryChanged();
                default:
                    return VaultError::biometryUnavailable();
            }
        // Errors from other domains fall through to biometryUnavailable below.
        case Domain::other:
            break;
    }
    return VaultError::biometryUnavailable();
}

}  // namespace drovane::SecureEnclaveSlot
