/*
 * Builds VaultError values. The private constructor fills in the case's fixed message. The
 * corruptItem, rollbackDetected and io factories then set their associated values and replace that
 * message with one built from them. Equality compares the kind and only the values that case
 * carries.
 */
#include "VaultError.h"

#include <cerrno>
#include <cstring>

namespace drovane {

namespace {
const char* fixedMessage(VaultError::Kind kind) {
    using K = VaultError::Kind;
    switch (kind) {
        case K::authenticationFailed:
            return "Wrong password or corrupted data.";
        case K::cryptoFailure:
            return "A cryptographic operation failed.";
        case K::corruptHeader:
            return "The vault header is unreadable.";
        case K::corruptItemData:
            return "Item data is unreadable.";
        case K::corruptManifest:
            return "The vault manifest failed verification.";
        case K::biometryUnavailable:
            return "Touch ID is not available.";
        case K::biometryChanged:
            return "Touch ID enrollment changed. Unlock with your password and enable Touch ID again.";
        case K::cancelled:
            return "Cancelled.";
        case K::locked:
            return "The vault is locked.";
        // Cases with their own factory get "" here, and the factory overwrites it.
        default:
            return "";
    }
}
}  // namespace

VaultError::VaultError(Kind kind) : kind_(kind), message_(fixedMessage(kind)) {}

VaultError VaultError::corruptItem(const UUID& id) {
    VaultError e(Kind::corruptItem);
    e.id_ = id;
    e.message_ = "Item " + id.uuidString() + " is unreadable.";
    return e;
}

VaultError VaultError::rollbackDetected(uint64_t local, uint64_t remote) {
    VaultError e(Kind::rollbackDetected);
    e.local_ = local;
    e.remote_ = remote;
    // For example, rollbackDetected(7, 5) reads "The remote vault is older (generation 5) than
    // this device last saw (7)."
    e.message_ = "The remote vault is older (generation " + std::to_string(remote) + ") than this device last saw (" +
                 std::to_string(local) + ").";
    return e;
}

VaultError VaultError::io(std::string text) {
    VaultError e(Kind::io);
    e.text_ = std::move(text);
    // The io message is the text itself, so what() shows it unchanged.
    e.message_ = e.text_;
    return e;
}

VaultError VaultError::ioFromErrno(const std::string& step, int error) {
    // With the step "open", the text is "open: " followed by strerror's message for the error
    // number.
    return io(step + ": " + std::strerror(error));
}

bool VaultError::operator==(const VaultError& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::corruptItem:
            return id_ == other.id_;
        case Kind::rollbackDetected:
            return local_ == other.local_ && remote_ == other.remote_;
        case Kind::io:
            return text_ == other.text_;
        // The fixed-message cases carry no values, so having the same kind is enough.
        default:
            return true;
    }
}

}  // namespace drovane
