/*
 * Builds offers from files, from copied image data, or from the reason nothing was offered, and
 * turns each offer into a Result. read() checks for cancellation first. It then refuses with an
 * AuthenticatorKeyImport status, reports cancellation as a reading with cancelled set, or passes
 * the bytes to QRCode::read. A file first goes through ImageFile::read under the same size bound.
 */
#include "Session/AuthenticatorKeyImage.h"

#include <cstring>

#include "Auth/ImageFile.h"

namespace drovane::AuthenticatorKeyImage {

namespace {

using Import = AuthenticatorKeyImport;

Result refused(const Import::Status& status) { return {status, std::nullopt}; }

Result cancelled() {
    QRCode::Reading reading;
    reading.cancelled = true;
    return {std::nullopt, std::move(reading)};
}

Result readFile(const std::filesystem::path& path, const std::stop_token& cancel) {
    // ImageFile::read applies maxFileBytes and the cancel token itself. An unopened file, like any
    // outcome the switch does not return for, ends as unreadable.
    const ImageFile::Contents contents = ImageFile::read(path, QRCode::maxFileBytes, cancel);
    switch (contents.outcome) {
        case ImageFile::Outcome::read:
            return {std::nullopt, QRCode::read(contents.view(), cancel)};
        case ImageFile::Outcome::notAFile:
            return refused(Import::notAFile);
        case ImageFile::Outcome::tooLarge:
            return refused(Import::tooLarge);
        case ImageFile::Outcome::cancelled:
            return cancelled();
        case ImageFile::Outcome::unopened:
            break;
    }
    return refused(Import::unreadable);
}

}  // namespace

Offer Offer::of(Kind kind) {
    Offer offer;
    offer.kind = kind;
    return offer;
}

Offer Offer::ofFile(std::filesystem::path path) {
    Offer offer = of(Kind::file);
    offer.path = std::move(path);
    return offer;
}

Offer Offer::ofData(const void* bytes, size_t length) {
    // Data over the bound is never copied; the offer records only that it was too large.
    if (length > QRCode::maxFileBytes) return of(Kind::tooLarge);
    Offer offer = of(Kind::data);
    offer.bytes = PageBlock::map(length);
    // If mapping gave no block for a non-empty length, the offer becomes nothing instead of data
    // with no bytes behind it.
    if (length > 0 && offer.bytes.empty()) return of(Kind::nothing);
    if (length > 0) std::memcpy(offer.bytes.data(), bytes, length);
    offer.bytes.use(length);
    offer.size = length;
    return offer;
}

Result read(Offer offer, std::stop_token cancel) {
    if (cancel.stop_requested()) return cancelled();
    switch (offer.kind) {
        case Offer::Kind::file:
            return readFile(offer.path, cancel);
        case Offer::Kind::data:
            return {std::nullopt, QRCode::read(ByteView(offer.bytes.data(), offer.size), cancel)};
        case Offer::Kind::otherImage:
            return {std::nullopt, QRCode::Reading{}};  // holds no code the reader could find
        case Offer::Kind::nothing:
            return refused(Import::noImage);
        case Offer::Kind::tooLarge:
            return refused(Import::tooLarge);
        case Offer::Kind::ownerSilent:
            return refused(Import::ownerSilent);
        case Offer::Kind::sourceSilent:
            return refused(Import::sourceSilent);
        case Offer::Kind::cancelled:
            return cancelled();
    }
    return {};
}

}  // namespace drovane::AuthenticatorKeyImage
