#pragma once
// The one error type of the vault core and of every layer above it. Each case carries a fixed
// English message (what()) that the application shows unchanged.

#include <cerrno>
#include <cstdint>
#include <exception>
#include <string>

#include "UUID.h"

namespace drovane {

class VaultError : public std::exception {
  public:
    enum class Kind {
        corruptItem,
        rollbackDetected,
        io,
        authenticationFailed,
        cryptoFailure,
        corruptHeader,
        corruptItemData,
        corruptManifest,
        biometryUnavailable,
        biometryChanged,
        cancelled,
        locked,
    };

    static VaultError corruptItem(const UUID& id);
    static VaultError rollbackDetected(uint64_t local, uint64_t remote);
    static VaultError io(std::string text);
    // io error naming the failing step and the system error: "<step>: <strerror(error)>". Callers that made other
    // calls since the failure pass the errno they saved.
    static VaultError ioFromErrno(const std::string& step, int error = errno);
    static VaultError authenticationFailed() { return VaultError(Kind::authenticationFailed); }
    static VaultError cryptoFailure() { return VaultError(Kind::cryptoFailure); }
    static VaultError corruptHeader() { return VaultError(Kind::corruptHeader); }
    static VaultError corruptItemData() { return VaultError(Kind::corruptItemData); }
    static VaultError corruptManifest() { return VaultError(Kind::corruptManifest); }
    static VaultError biometryUnavailable() { return VaultError(Kind::biometryUnavailable); }
    static VaultError biometryChanged() { return VaultError(Kind::biometryChanged); }
    static VaultError cancelled() { return VaultError(Kind::cancelled); }
    static VaultError locked() { return VaultError(Kind::locked); }

    Kind kind() const { return kind_; }
    const UUID& itemID() const { return id_; }  // corruptItem
    uint64_t local() const { return local_; }   // rollbackDetected
    uint64_t remote() const { return remote_; }
    const std::string& text() const { return text_; }  // io

    // The user-facing message of the case.
    const std::string& errorDescription() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // Same case and equal associated values.
    bool operator==(const VaultError& other) const;

  private:
    explicit VaultError(Kind kind);
    Kind kind_;
    UUID id_{};
    uint64_t local_ = 0;
    uint64_t remote_ = 0;
    std::string text_;
    std::string message_;
};

}  // namespace drovane
