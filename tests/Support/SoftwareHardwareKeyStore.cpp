/*
 * Implements HardwareKeyStore in software: createKey generates a P-256 key and returns key data
 * made of a 12-byte header (enrollment counter and policy flags) followed by the DER private key
 * sealed with AEAD under the store's random device secret, with the header as associated data.
 * restoreKey parses the header and opens the sealed part with the same secret, so data from
 * another store object, or with an altered header, fails as invalid. Each key keeps a reference to
 * its store, and every sharedSecret call goes through the store's authenticate, which records the
 * prompt and applies the enrollment check and the scripted answer. The scripting setters and
 * queries all take the mutex.
 */
#include "Support/SoftwareHardwareKeyStore.h"

#include "Crypto/AEAD.h"
#include "Crypto/P256PrivateKey.h"
#include "Crypto/Sodium.h"
#include "VaultError.h"

namespace drovane::test {

namespace {

// keyData = enrollment (8 bytes, big-endian) | policy flags (4 bytes) | sealed DER of the private key.
constexpr size_t headerBytes = 12;

// Highest byte first: enrollment 1 with flags 2 gives seven zero bytes, 01, three zero bytes, 02.
Bytes encodeHeader(uint64_t enrollment, uint32_t flags) {
    Bytes header;
    for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(enrollment >> shift));
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(flags >> shift));
    return header;
}

}  // namespace

class SoftwareHardwareKey final : public HardwareKey {
  public:
    // store_ is a reference, so a key must not outlive the store that made or restored it.
    SoftwareHardwareKey(SoftwareHardwareKeyStore& store, P256PrivateKey key, Bytes data, uint64_t enrollment,
                        uint32_t flags, std::string reason)
        : store_(store),
          key_(std::move(key)),
          data_(std::move(data)),
          enrollment_(enrollment),
          flags_(flags),
          reason_(std::move(reason)) {}

    Bytes dataRepresentation() const override { return data_; }
    Bytes publicKeyRaw() const override { return key_.publicKeyRaw(); }

    SecureBytes sharedSecret(ByteView peerPublicKeyRaw) override {
        // Only keys whose flags include biometryCurrentSet are checked against the current
        // enrollment; every key still records a prompt and gets the scripted answer before the
        // shared secret is computed.
        store_.authenticate(reason_, (flags_ & AccessControl::biometryCurrentSet) != 0, enrollment_);
        return key_.sharedSecret(peerPublicKeyRaw);
    }

  private:
    SoftwareHardwareKeyStore& store_;
    P256PrivateKey key_;
    Bytes data_;
    uint64_t enrollment_;
    uint32_t flags_;
    std::string reason_;
};

// Each store draws its own secret, so two store objects act as two devices that cannot restore
// each other's keys.
SoftwareHardwareKeyStore::SoftwareHardwareKeyStore() : deviceSecret_(Sodium::randomData(AEAD::keyBytes)) {}

void SoftwareHardwareKeyStore::setAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void SoftwareHardwareKeyStore::setAccessControlSupported(bool supported) {
    std::lock_guard lock(mutex_);
    accessControlSupported_ = supported;
}

void SoftwareHardwareKeyStore::failCreate(std::optional<HardwareKeyError> error) {
    std::lock_guard lock(mutex_);
    createFailure_ = std::move(error);
}

void SoftwareHardwareKeyStore::failRestore(std::optional<HardwareKeyError> error) {
    std::lock_guard lock(mutex_);
    restoreFailure_ = std::move(error);
}

void SoftwareHardwareKeyStore::answerPrompts(std::optional<HardwareKeyError> error) {
    std::lock_guard lock(mutex_);
    promptAnswer_ = std::move(error);
}

void SoftwareHardwareKeyStore::changeEnrollment() {
    std::lock_guard lock(mutex_);
    ++enrollment_;
}

std::vector<std::string> SoftwareHardwareKeyStore::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

std::optional<AccessControl> SoftwareHardwareKeyStore::lastAccessControl() const {
    std::lock_guard lock(mutex_);
    return lastAccessControl_;
}

bool SoftwareHardwareKeyStore::isAvailable() {
    std::lock_guard lock(mutex_);
    return available_;
}

std::unique_ptr<AccessControl> SoftwareHardwareKeyStore::makeAccessControl(AccessControl::Protection protection,
                                                                           uint32_t flags) {
    std::lock_guard lock(mutex_);
    // Returns null when scripted as unsupported, for the caller to handle.
    if (!accessControlSupported_) return nullptr;
    return std::make_unique<AccessControl>(AccessControl{protection, flags});
}

std::unique_ptr<HardwareKey> SoftwareHardwareKeyStore::createKey(const AccessControl& access,
                                                                 const AuthenticationContext& context) {
    uint64_t enrollment;
    {
        std::lock_guard lock(mutex_);
        // The failure and the enrollment are read under the lock; key generation and sealing run
        // outside it, so they do not hold up the scripting calls.
        if (createFailure_) throw *createFailure_;
        // Recorded only for creations that get past the scripted failure.
        lastAccessControl_ = access;
        enrollment = enrollment_;
    }
    P256PrivateKey key = P256PrivateKey::generate();
    Bytes data = encodeHeader(enrollment, access.flags);
    // The header passed as associated data is bound to the sealed key: changing any enrollment or
    // flags byte makes the open in restoreKey fail.
    Bytes sealed = AEAD::seal(key.derRepresentation(), deviceSecret_, data);
    data.insert(data.end(), sealed.begin(), sealed.end());
    return std::make_unique<SoftwareHardwareKey>(*this, std::move(key), std::move(data), enrollment, access.flags,
                                                 context.localizedReason);
}

std::unique_ptr<HardwareKey> SoftwareHardwareKeyStore::restoreKey(ByteView dataRepresentation,
                                                                  const AuthenticationContext& context) {
    {
        std::lock_guard lock(mutex_);
        if (restoreFailure_) throw *restoreFailure_;
    }
    auto invalid = [] { return HardwareKeyError(HardwareKeyError::Domain::other, 0, "invalid key data"); };
    // Data shorter than the 12-byte header, empty data included, is rejected before parsing.
    if (dataRepresentation.size() < headerBytes) throw invalid();
    ByteView header = dataRepresentation.first(headerBytes);
    uint64_t enrollment = 0;
    uint32_t flags = 0;
    // Rebuilds the big-endian numbers by shifting left 8 bits per byte, so header bytes 00 00 00
    // 00 00 00 00 01 give enrollment 1.
    for (size_t i = 0; i < 8; ++i) enrollment = enrollment << 8 | header[i];
    for (size_t i = 8; i < 12; ++i) flags = flags << 8 | header[i];
    try {
        SecureBytes der = AEAD::open(dataRepresentation.subspan(headerBytes), deviceSecret_, header);
        // The data is kept as given, so dataRepresentation() of a restored key returns the same
        // bytes it was restored from.
        return std::make_unique<SoftwareHardwareKey>(*this, P256PrivateKey::fromDER(der.view()),
                                                     Bytes(dataRepresentation.begin(), dataRepresentation.end()),
                                                     enrollment, flags, context.localizedReason);
    } catch (const VaultError&) {
        throw invalid();  // made by another device, or damaged
    }
}

void SoftwareHardwareKeyStore::authenticate(const std::string& reason, bool boundToEnrollment, uint64_t enrollment) {
    std::lock_guard lock(mutex_);
    // A key created at enrollment 0 and used after one changeEnrollment() compares 0 with 1 and
    // fails here, before any prompt is recorded.
    if (boundToEnrollment && enrollment != enrollment_)
        throw HardwareKeyError(HardwareKeyError::Domain::osStatus, HardwareKeyError::statusAuthFailed,
                               "the key is bound to an earlier biometry set");
    prompts_.push_back(reason);
    // The prompt is recorded even when the scripted answer is an error, so prompts() lists refused
    // prompts too.
    if (promptAnswer_) throw *promptAnswer_;
}

}  // namespace drovane::test
