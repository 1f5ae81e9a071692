#pragma once
// A newer version offered by the update server. Only UpdateFeed::parse makes offers, so every field has passed
// its checks.

#include <cstdint>
#include <optional>
#include <string>

#include "Model/Timestamp.h"
#include "Update/AppVersion.h"

namespace drovane {

struct UpdateOffer {
    AppVersion version;
    // Release notes, at most 4000 user-perceived characters; empty when the feed had none.
    std::string notes;
    // Where to download the signed update archive: the URL text exactly as the feed gave it.
    std::string dmgURL;
    // The archive's size in bytes, 1 to UpdateFeed::maxDownloadBytes.
    int64_t size = 0;
    // The archive's SHA-256, 64 lower-case hexadecimal digits.
    std::string sha256;
    // Base64 of the archive's 64-byte Ed25519 signature, exactly as the feed gave it.
    std::string signature;
    std::optional<Timestamp> published;

    bool operator==(const UpdateOffer&) const = default;
};

}  // namespace drovane
