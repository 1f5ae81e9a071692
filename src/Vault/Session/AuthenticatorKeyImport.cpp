#include "Session/AuthenticatorKeyImport.h"

#include <QString>

namespace drovane {

// Copying a screenshot of part of the screen to the clipboard is Shift+Ctrl+Print on the common Linux desktops.
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::noImage{
    "No image on the clipboard. Press Shift+Ctrl+Print and drag over the QR code first.", false};
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::noCode{"No QR code found in that image.", false};
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::imported{"Read from the QR code.", true};
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::migration{
    "That is a Google Authenticator export. Use the QR code a site shows when you turn on two-step verification.",
    false};
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::notAKey{"That QR code is not an authenticator key.",
                                                                     false};

AuthenticatorKeyImport::Outcome AuthenticatorKeyImport::ingest(const std::vector<std::string>& payloads) {
    if (payloads.empty()) return {noCode, {}, {}};
    for (const auto& payload : payloads)
        if (TOTP::parse(payload)) return {imported, payload, TOTP::label(payload)};
    for (const auto& payload : payloads)
        if (payload.starts_with("otpauth-migration://")) return {migration, {}, {}};
    return {notAKey, {}, {}};
}

AuthenticatorKeyImport::Preview AuthenticatorKeyImport::preview(std::string_view text,
                                                                const std::optional<Status>& status) {
    std::string trimmed = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
    Preview preview;
    preview.statusLine = status && !(status->good && !trimmed.empty());
    if (trimmed.empty()) return preview;
    auto key = TOTP::parse(trimmed);
    // A link may carry a period or digit count no code exists for; such a key is shown as invalid.
    if (key && !key->code(0).empty()) {
        preview.kind = Preview::Kind::code;
        preview.key = std::move(key);
    } else {
        preview.kind = Preview::Kind::invalid;
    }
    return preview;
}

std::string AuthenticatorKeyImport::groupedCode(const std::string& code) {
    return code.size() == 6 ? code.substr(0, 3) + " " + code.substr(3) : code;
}

}  // namespace drovane
