#include "Platform/HardwareKeyStore.h"

namespace drovane {

namespace {

// Linux has no Secure Enclave and no biometric prompt: nothing is available and no key can be made or restored.
class UnavailableHardwareKeyStore final : public HardwareKeyStore {
  public:
    bool isAvailable() override { return false; }

    std::unique_ptr<AccessControl> makeAccessControl(AccessControl::Protection, uint32_t) override { return nullptr; }

    std::unique_ptr<HardwareKey> createKey(const AccessControl&, const AuthenticationContext&) override {
        throw unavailable();
    }

    std::unique_ptr<HardwareKey> restoreKey(ByteView, const AuthenticationContext&) override { throw unavailable(); }

  private:
    static HardwareKeyError unavailable() {
        return HardwareKeyError(HardwareKeyError::Domain::other, 0, "no hardware key store on this computer");
    }
};

}  // namespace

HardwareKeyStore& HardwareKeyStore::system() {
    static UnavailableHardwareKeyStore store;
    return store;
}

}  // namespace drovane
