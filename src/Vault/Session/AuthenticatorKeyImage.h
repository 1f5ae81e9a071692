#pragma once
// An image given to the authenticator key field (a file chosen or dropped, what the clipboard holds, image data
// dropped) and what reading it comes to: the QR codes of the file it names or of the data it carries, or why
// nothing was read. Reading runs on the image reader's thread, within the bounds (a plain file of at most
// QRCode::maxFileBytes, ImageFile) and stops at the caller's cancel; the image's bytes are wiped as they go.

#include <filesystem>
#include <optional>
#include <stop_token>

#include "Auth/QRCode.h"
#include "Platform/PageBlock.h"
#include "Session/AuthenticatorKeyImport.h"

namespace drovane::AuthenticatorKeyImage {

// What a paste, a drop or a chosen file offers.
struct Offer {
    enum class Kind {
        file,          // `path`, read as an image
        data,          // `bytes` (`size` of them): an image's data in one of the formats the QR reader decodes
        otherImage,    // an image in a format the reader does not decode (never decoded)
        nothing,       // neither a file nor an image
        tooLarge,      // image data longer than QRCode::maxFileBytes, not taken
        ownerSilent,   // the clipboard's owner stopped answering, or went away, before it had sent it
        sourceSilent,  // the same of the program a drop was dragged from
        cancelled,     // the caller cancelled before it was all taken
    };
    Kind kind = Kind::nothing;
    std::filesystem::path path;
    PageBlock bytes;
    size_t size = 0;

    static Offer of(Kind kind);
    static Offer ofFile(std::filesystem::path path);
    // A copy of `length` bytes of image data (too large past QRCode::maxFileBytes).
    static Offer ofData(const void* bytes, size_t length);
};

// What reading an offer came to: what to say instead of reading it, or the QR codes read.
struct Result {
    // noImage, notAFile, unreadable, tooLarge, ownerSilent or sourceSilent
    std::optional<AuthenticatorKeyImport::Status> refusal;
    std::optional<QRCode::Reading> reading;
};

// Reads the offer's image for its QR codes. Any thread.
Result read(Offer offer, std::stop_token cancel = {});

}  // namespace drovane::AuthenticatorKeyImage
