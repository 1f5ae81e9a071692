#pragma once
// The updater's own failures, each with the English text the application shows. Failures of the network, the
// files and the tools it uses arrive as those layers' errors (SyncError, VaultError) and are shown by their text.

#include <exception>
#include <string>

namespace drovane {

class UpdateError : public std::exception {
  public:
    enum class Kind {
        installFailed,  // text(): a tool's error output or a sentence of the installer
        badSignature,   // the archive is not the one the feed offered and signed
        untrustedURL,   // the offer points somewhere other than the update server
    };

    static UpdateError installFailed(std::string text);
    static UpdateError badSignature();
    static UpdateError untrustedURL();

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }  // installFailed
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const UpdateError& other) const { return kind_ == other.kind_ && text_ == other.text_; }

  private:
    UpdateError(Kind kind, std::string text, std::string message);
    Kind kind_;
    std::string text_;
    std::string message_;
};

}  // namespace drovane
