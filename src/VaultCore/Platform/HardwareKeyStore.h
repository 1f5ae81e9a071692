#pragma once
// The hardware key store behind Touch ID slots: P-256 key-agreement keys that live in tamper-resistant hardware and
// may be used only after the owner authenticates with biometrics. The platform supplies the backend; the slot code
// calls only this interface. This computer has no such hardware: system() reports it unavailable, refuses to make
// access control (so no slot is ever made) and fails to restore any key.
//
// Errors are HardwareKeyError values carrying the platform's error domain and code, which the slot code maps to
// VaultError cases.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "Bytes.h"
#include "Crypto/SecureBytes.h"

namespace drovane {

// What the caller hands to the platform for one prompt: the reason text the system shows. Made by the caller for
// each operation.
struct AuthenticationContext {
    std::string localizedReason;
};

class HardwareKeyError : public std::runtime_error {
  public:
    enum class Domain {
        localAuthentication,  // the biometric prompt's errors
        osStatus,             // key-store status codes
        other,
    };

    // Codes of the local-authentication domain.
    static constexpr long authenticationFailedCode = -1;
    static constexpr long userCancel = -2;
    static constexpr long userFallback = -3;
    static constexpr long systemCancel = -4;
    static constexpr long passcodeNotSet = -5;
    static constexpr long biometryNotAvailable = -6;
    static constexpr long biometryNotEnrolled = -7;
    static constexpr long biometryLockout = -8;
    static constexpr long appCancel = -9;
    // Codes of the status domain.
    static constexpr long statusUserCanceled = -128;
    static constexpr long statusAuthFailed = -25293;
    static constexpr long statusItemNotFound = -25300;

    HardwareKeyError(Domain domain, long code, const std::string& message)
        : std::runtime_error(message), domain_(domain), code_(code) {}

    Domain domain() const { return domain_; }
    long code() const { return code_; }

  private:
    Domain domain_;
    long code_;
};

// The access policy of a new hardware key.
struct AccessControl {
    enum class Protection {
        whenUnlockedThisDeviceOnly,  // usable only while the computer is unlocked; never migrated to another device
    };
    static constexpr uint32_t privateKeyUsage = 1u << 30;
    static constexpr uint32_t biometryCurrentSet = 1u << 3;  // invalidated when the enrolled biometry changes

    Protection protection = Protection::whenUnlockedThisDeviceOnly;
    uint32_t flags = 0;

    bool operator==(const AccessControl&) const = default;
};

// A hardware-bound P-256 key-agreement private key.
class HardwareKey {
  public:
    virtual ~HardwareKey() = default;
    // The key's opaque data representation: only the hardware that made it can turn it back into a key.
    virtual Bytes dataRepresentation() const = 0;
    // The 64-byte raw public key (X then Y, big-endian).
    virtual Bytes publicKeyRaw() const = 0;
    // The 32-byte ECDH shared secret with a raw public key. Uses the private key, so the platform prompts the owner
    // with the context the key was made or restored with. Throws HardwareKeyError.
    virtual SecureBytes sharedSecret(ByteView peerPublicKeyRaw) = 0;
};

class HardwareKeyStore {
  public:
    virtual ~HardwareKeyStore() = default;

    // True when the hardware exists and a fresh context can evaluate owner authentication with biometrics.
    virtual bool isAvailable() = 0;
    // The platform's access-control object for the policy, or null when it cannot make one.
    virtual std::unique_ptr<AccessControl> makeAccessControl(AccessControl::Protection protection, uint32_t flags) = 0;
    // A new hardware key under `access`; throws HardwareKeyError.
    virtual std::unique_ptr<HardwareKey> createKey(const AccessControl& access,
                                                   const AuthenticationContext& context) = 0;
    // The key behind a data representation this hardware made; throws HardwareKeyError.
    virtual std::unique_ptr<HardwareKey> restoreKey(ByteView dataRepresentation,
                                                    const AuthenticationContext& context) = 0;

    // This computer's store. Thread-safe.
    static HardwareKeyStore& system();
};

}  // namespace drovane
