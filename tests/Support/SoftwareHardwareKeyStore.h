#pragma once
// A HardwareKeyStore in software for tests: P-256 keys in OpenSSL, a scripted biometric prompt, and the platform's
// errors on demand. Key data is the private key sealed under a secret of this store object, so only the store that
// made a key (this "device") can restore it; a key made under the current-biometry policy stops working after
// changeEnrollment(), as hardware keys do.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Crypto/SecureBytes.h"
#include "Platform/HardwareKeyStore.h"

namespace drovane::test {

class SoftwareHardwareKeyStore final : public HardwareKeyStore {
  public:
    SoftwareHardwareKeyStore();

    // Scripting (thread-safe). A set failure is thrown by every later call of that step until cleared.
    void setAvailable(bool available);
    void setAccessControlSupported(bool supported);
    void failCreate(std::optional<HardwareKeyError> error);
    void failRestore(std::optional<HardwareKeyError> error);
    // What the owner does at the prompt: nullopt approves, an error is what the prompt reports.
    void answerPrompts(std::optional<HardwareKeyError> error);
    // The enrolled fingerprints change: keys bound to the earlier set fail with the status "authentication failed".
    void changeEnrollment();

    // The reason texts of the prompts shown so far, and the access policy of the last key made.
    std::vector<std::string> prompts() const;
    std::optional<AccessControl> lastAccessControl() const;

    bool isAvailable() override;
    std::unique_ptr<AccessControl> makeAccessControl(AccessControl::Protection protection, uint32_t flags) override;
    std::unique_ptr<HardwareKey> createKey(const AccessControl& access, const AuthenticationContext& context) override;
    std::unique_ptr<HardwareKey> restoreKey(ByteView dataRepresentation, const AuthenticationContext& context) override;

  private:
    friend class SoftwareHardwareKey;
    // Shows the prompt for a key use; throws what the scripted owner answers, or the enrollment error.
    void authenticate(const std::string& reason, bool boundToEnrollment, uint64_t enrollment);

    mutable std::mutex mutex_;
    SecureBytes deviceSecret_;
    bool available_ = true;
    bool accessControlSupported_ = true;
    uint64_t enrollment_ = 0;
    std::optional<HardwareKeyError> createFailure_, restoreFailure_, promptAnswer_;
    std::vector<std::string> prompts_;
    std::optional<AccessControl> lastAccessControl_;
};

}  // namespace drovane::test
