#pragma once
// The authenticator key field's rules without its widgets: what an image's QR payloads do to the key and the
// status line, and what the live preview below the field shows for the text. The key goes through here in guarded
// memory, and every ordinary copy made on the way (UTF-8 for the parser, a trimmed text) is wiped.

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Auth/QRCode.h"
#include "Crypto/SecureBytes.h"
#include "Crypto/TOTP.h"

namespace drovane {

struct AuthenticatorKeyImport {
    struct Status {
        std::string text;
        bool good = false;
        bool reading = false;  // under way: shown quietly, neither good nor a warning
        bool operator==(const Status&) const = default;
    };

    static const Status noImage;       // Paste QR image found neither an image file nor image data
    static const Status noCode;        // the image held no QR code (or was no image)
    static const Status imported;      // a payload was taken as the key
    static const Status migration;     // only a migration export (which holds no single key)
    static const Status notAKey;       // QR codes, none of them a key
    static const Status tooLarge;      // an image larger than can be read
    static const Status notAFile;      // a folder, a pipe or a device given as an image, which is never read
    static const Status unreadable;    // a file given as an image that could not be opened or read to its end
    static const Status ownerSilent;   // the clipboard's owner did not send the image it offered
    static const Status sourceSilent;  // the program an image was dragged from did not send it
    static const Status reading;       // an image is being read in the background

    struct Outcome {
        Status status;
        std::optional<SecureBytes> key;    // the payload to put in the field, exactly as decoded
        std::optional<TOTP::Label> label;  // what the imported link names (none for a bare key)
    };
    // The first payload that reads as a key wins; otherwise the status says why nothing was taken.
    static Outcome ingest(const QRCode::Reading& reading);

    struct Preview {
        enum class Kind { nothing, code, invalid };
        bool statusLine = false;  // show the last status above the rest
        Kind kind = Kind::nothing;
        std::optional<TOTP> key;  // for `code`
    };
    // A good status moves into the code line once there is text; a key whose digits or period cannot give a code
    // counts as invalid.
    static Preview preview(const QString& text, const std::optional<Status>& status);

    // A six-digit code as "123 456"; any other code unchanged.
    static std::string groupedCode(const std::string& code);
};

}  // namespace drovane
