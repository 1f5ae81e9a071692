/*
 * Builds each kind of auto-type failure as an error that keeps its kind, its payload and a ready
 * message for the user. Each factory composes the message from its argument before moving that
 * argument into the payload. Only kind and payload take part in equality, so two errors compare
 * equal even if their wording ever differed.
 */
#include "AutoType/AutoTypeError.h"

namespace drovane {

AutoTypeError::AutoTypeError(Kind kind, std::optional<std::string> payload, std::string message)
    : kind_(kind), payload_(std::move(payload)), message_(std::move(message)) {}

AutoTypeError AutoTypeError::targetNotFrontmost(std::string name) {
    // The message is built first because the next line moves `name` into the payload and leaves it
    // unusable.
    std::string message = name + " is no longer in front; nothing was typed.";
    return AutoTypeError(Kind::targetNotFrontmost, std::move(name), std::move(message));
}

AutoTypeError AutoTypeError::noTextField(std::string name) {
    std::string message = "Click into a text field in " + name + " first.";
    return AutoTypeError(Kind::noTextField, std::move(name), std::move(message));
}

AutoTypeError AutoTypeError::secureInput(std::optional<std::string> name) {
    // With no name this gives "Secure keyboard entry is on; keystrokes cannot be sent."; with
    // "Term" it gives "... is on in Term; ...".
    std::string message = "Secure keyboard entry is on";
    if (name) message += " in " + *name;
    message += "; keystrokes cannot be sent.";
    return AutoTypeError(Kind::secureInput, std::move(name), std::move(message));
}

AutoTypeError AutoTypeError::failed(std::string reason) {
    std::string message = "Typing failed: " + reason;
    return AutoTypeError(Kind::failed, std::move(reason), std::move(message));
}

AutoTypeError AutoTypeError::notTrusted() {
    return AutoTypeError(Kind::notTrusted, std::nullopt,
                         "Auto-type needs an X11 session with the XTEST extension; this desktop does not offer it.");
}

AutoTypeError AutoTypeError::noTargetApp() {
    return AutoTypeError(Kind::noTargetApp, std::nullopt,
                         "No app to type into. Open Quick Access while the target app is in front.");
}

AutoTypeError AutoTypeError::partiallyTyped(std::string name) {
    std::string message =
        name + " left the front while the value was typed; part of it went in. Clear the field before trying again.";
    return AutoTypeError(Kind::partiallyTyped, std::move(name), std::move(message));
}

}  // namespace drovane
