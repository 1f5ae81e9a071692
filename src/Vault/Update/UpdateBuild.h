#pragma once
// What this build was made with, for the updater: the version it is and the key its updates must be signed with.
// Both are set when the program is configured (CMake: PROJECT_VERSION and the cache variable
// DROVANE_UPDATE_PUBLIC_KEY), so a build made without a key, such as a distribution's package, never updates itself.

#include <string_view>

#include "Sync/HTTPClient.h"
#include "Update/AppVersion.h"

namespace drovane::UpdateBuild {

// Base64 of the raw 32-byte Ed25519 update key; empty when the build has none.
std::string_view publicKey();
// The running program's version; "0" when the build's version text does not parse.
AppVersion version();
// How the updater reaches the update server: empty here (the system's addresses and trusted certificates). A build
// made for the program's journey tests supplies its own UpdateBuild, which points the updater at a stand-in server.
HTTPSession::Options network();

}  // namespace drovane::UpdateBuild
