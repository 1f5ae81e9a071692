#pragma once
// Staging an update for installation: the verified archive becomes a complete install folder beside the installed
// one, ready for SwapHelper to put in its place. Blocking (it unpacks up to a few hundred megabytes): run it in the
// background. Callable from any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/InstallLayout.h"

namespace drovane::Installer {

// Reads `archive` once into memory of its own, checks that its SHA-256 still equals `verifiedDigest` (the digest that
// passed verification), unpacks those same bytes (ReleaseArchive) into a new hidden folder ".Drovane-update-<UUID>"
// beside `installation`, and checks what came out: bin/drovane must be a file, and share/drovane/bundle.json must name
// our identifier and exactly `expectedVersion` (as text: "2.0" is not "2.0.0"). The staged folder gets the installed
// folder's permission bits. Answers its path.
//
// Throws UpdateError::badSignature when the digest differs; UpdateError::installFailed with "The update does not
// contain Drovane." or "The update is not the expected version of Drovane.", or as ReleaseArchive::unpack does for
// an unsafe or unreadable archive; VaultError::io when the archive cannot be read or the folder not written. Nothing
// is left beside the installation after a failure, and the installation itself is never touched.
std::filesystem::path stage(const std::filesystem::path& archive, std::string_view verifiedDigest,
                            const InstallLayout& installation, const std::string& expectedVersion);

}  // namespace drovane::Installer
