/*
 * Builds the three updater errors through one private constructor. Only installFailed carries
 * text; the others have empty text and a fixed message.
 */
#include "Update/UpdateError.h"

namespace drovane {

UpdateError::UpdateError(Kind kind, std::string text, std::string message)
    : kind_(kind), text_(std::move(text)), message_(std::move(message)) {}

UpdateError UpdateError::installFailed(std::string text) {
    // The message copies text before text is moved into the error.
    std::string message = text;
    return UpdateError(Kind::installFailed, std::move(text), std::move(message));
}

UpdateError UpdateError::badSignature() {
    return UpdateError(Kind::badSignature, {}, "The download failed its signature check and was discarded.");
}

UpdateError UpdateError::untrustedURL() {
    return UpdateError(Kind::untrustedURL, {}, "The update is not hosted where Drovane expects it.");
}

}  // namespace drovane
