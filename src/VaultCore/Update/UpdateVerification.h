#pragma once
// Whether a downloaded update archive is the one the feed offered: its size, its SHA-256 and its Ed25519 signature
// under the update key. Pure functions, callable from any thread; meant for a background thread, since an archive
// may be hundreds of megabytes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Bytes.h"
#include "Update/UpdateOffer.h"

namespace drovane::UpdateVerification {

// The SHA-256 of `data` as 64 lower-case hexadecimal digits.
std::string sha256(ByteView data);

// The archive's digest when its size equals offer.size, its digest equals offer.sha256 and offer.signature is a
// valid signature of it under `publicKey` (Base64 of the raw Ed25519 key); nullopt when any of them fails. The
// digest is computed first; the checks run in that order.
std::optional<std::string> verify(ByteView archive, const UpdateOffer& offer, std::string_view publicKey);

// verify() of the file at `path`, read once into memory (FileSnapshot). Throws VaultError::io when the file cannot
// be read or is longer than any offer may be (UpdateFeed::maxDownloadBytes).
std::optional<std::string> verifyFile(const std::filesystem::path& path, const UpdateOffer& offer,
                                      std::string_view publicKey);

}  // namespace drovane::UpdateVerification
