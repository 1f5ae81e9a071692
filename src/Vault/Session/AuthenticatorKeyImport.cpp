/*
 * Turns QR readings into the authenticator key field's outcome and decides what the live preview
 * under the field shows. ingest checks a reading in a fixed order: too large, no payloads, then
 * the first payload that parses as a key, then any migration export, and otherwise reports that no
 * key was found. preview trims the typed text, converts it to UTF-8 for TOTP::parse and wipes both
 * ordinary copies on every return. ingest returns one of five of the Status constants defined
 * here.
 */
#include "Session/AuthenticatorKeyImport.h"

#include "Session/PasswordBytes.h"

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
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::tooLarge{"This image is too large to read a code from.",
                                                                      false};
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::notAFile{"That is not an image file.", false};
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::unreadable{"That file could not be read.", false};
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::ownerSilent{
    "The clipboard's owner did not send the image.", false};
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::sourceSilent{
    "The program the image was dragged from did not send it.", false};
const AuthenticatorKeyImport::Status AuthenticatorKeyImport::reading{"Reading the image\u2026", false, true};

namespace {

// Views the guarded bytes as text without copying them, so the parser reads the key where it lies;
// the view is valid only while the payload lives.
std::string_view textOf(const SecureBytes& payload) {
    return {reinterpret_cast<const char*>(payload.data()), payload.count()};
}

}  // namespace

// tooLarge is checked first, so an oversized image reports that even if payloads came with it. A
// migration export is reported only when no payload parses as a key, so a reading that holds both
// imports the key.
AuthenticatorKeyImport::Outcome AuthenticatorKeyImport::ingest(const QRCode::Reading& reading) {
    if (reading.tooLarge) return {tooLarge, {}, {}};
    if (reading.payloads.empty()) return {noCode, {}, {}};
    for (const SecureBytes& payload : reading.payloads)
        if (TOTP::parse(textOf(payload))) return {imported, payload.clone(), TOTP::label(textOf(payload))};
    for (const SecureBytes& payload : reading.payloads)
        if (textOf(payload).starts_with("otpauth-migration://")) return {migration, {}, {}};
    return {notAKey, {}, {}};
}

AuthenticatorKeyImport::Preview AuthenticatorKeyImport::preview(const QString& text,
                                                                const std::optional<Status>& status) {
    // trimmed() shares the text when there is nothing to trim; a copy it made is overwritten.
    QString trimmedText = text.trimmed();
    std::string trimmed = secretUtf8(trimmedText);
    wipe(trimmedText);
    // Wipes the UTF-8 copy on every return below, including the early one for empty text.
    struct WipeTrimmed {
        std::string& text;
        ~WipeTrimmed() { wipe(text); }
    } wipeTrimmed{trimmed};
    Preview preview;
    // A good status with text gives false, a good status with empty text gives true, any other
    // status gives true, and no status gives false.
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
    // "123456" becomes "123 456"; "12345678" or an empty code comes back as it is.
    return code.size() == 6 ? code.substr(0, 3) + " " + code.substr(3) : code;
}

}  // namespace drovane
