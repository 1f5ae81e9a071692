/*
 * Checks a downloaded archive against an offer by size, SHA-256 and signature, and answers the hex
 * digest when all three pass. verifyFile reads the file whole and hands its bytes to verify.
 */
#include "Update/UpdateVerification.h"

#include "Crypto/Hash.h"
#include "Platform/FileSnapshot.h"
#include "Update/UpdateFeed.h"
#include "Update/UpdateSignature.h"

namespace drovane::UpdateVerification {

std::string sha256(ByteView data) { return hexEncode(Hash::sha256(data)); }

std::optional<std::string> verify(ByteView archive, const UpdateOffer& offer, std::string_view publicKey) {
    std::string digest = sha256(archive);
    if (static_cast<int64_t>(archive.size()) != offer.size) return std::nullopt;
    // This is an exact text comparison, so it relies on both sides being lower case: sha256()
    // gives lower case, and offers hold lower-case digits.
    if (digest != offer.sha256) return std::nullopt;
    if (!UpdateSignature::verify(archive, offer.signature, publicKey)) return std::nullopt;
    return digest;
}

std::optional<std::string> verifyFile(const std::filesystem::path& path, const UpdateOffer& offer,
                                      std::string_view publicKey) {
    const FileSnapshot file(path, static_cast<size_t>(UpdateFeed::maxDownloadBytes));
    return verify(file.bytes(), offer, publicKey);
}

}  // namespace drovane::UpdateVerification
