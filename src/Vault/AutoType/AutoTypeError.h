#pragma once
// Why auto-type did not type a value. The description (what()) is the message shown to the user.

#include <exception>
#include <optional>
#include <string>

namespace drovane {

class AutoTypeError : public std::exception {
  public:
    enum class Kind {
        targetNotFrontmost,  // nothing was typed: the target was not (or no longer) in front
        noTextField,         // the focused element the application shows is not a text field
        secureInput,         // another program holds the keyboard
        failed,              // with a reason
        notTrusted,          // this desktop cannot take typed keys from another program
        noTargetApp,         // for callers without a target; AutoType::type never raises it
        partiallyTyped,      // the target left the front after part of the value had gone in
    };

    static AutoTypeError targetNotFrontmost(std::string name);
    static AutoTypeError noTextField(std::string name);
    static AutoTypeError secureInput(std::optional<std::string> name);
    static AutoTypeError failed(std::string reason);
    static AutoTypeError notTrusted();
    static AutoTypeError noTargetApp();
    static AutoTypeError partiallyTyped(std::string name);

    Kind kind() const { return kind_; }
    // The application name or the reason the case carries; none for the cases without one.
    const std::optional<std::string>& payload() const { return payload_; }

    const std::string& errorDescription() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const AutoTypeError& other) const { return kind_ == other.kind_ && payload_ == other.payload_; }

  private:
    AutoTypeError(Kind kind, std::optional<std::string> payload, std::string message);
    Kind kind_;
    std::optional<std::string> payload_;
    std::string message_;
};

}  // namespace drovane
