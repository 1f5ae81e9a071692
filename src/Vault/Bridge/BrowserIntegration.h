#pragma once
// The identities of our browser extension, which the bridge accepts as callers and the native-messaging manifests
// allow, and where the unpacked extension lies for the user to load.
//
// The Chromium extension id is not chosen: Chromium derives it from the public key in the extension's manifest
// ("key"). That key is extension/key.pub in the source tree, compiled in here; the private half is not kept, since
// an unpacked extension loads without it. Firefox takes the add-on id the extension declares, AppIdentity's
// firefoxExtensionID.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Bytes.h"

namespace drovane::BrowserIntegration {

// Chromium's id for an extension key: the first 128 bits of the SHA-256 of the DER public key, as 32 letters a-p
// (one per 4 bits, a for 0). Pure.
std::string chromiumExtensionID(ByteView publicKeyDER);

// Our extension's public key as the manifest's "key" value: Base64 of the DER SubjectPublicKeyInfo.
std::string_view extensionPublicKey();

// "chrome-extension://" + our extension's id + "/", as Chromium passes it to drovane-host.
const std::string& chromiumOrigin();

// The caller identities the bridge accepts: chromiumOrigin() and the Firefox add-on id. Membership is exact
// string equality. Built once, thread-safely, on first use.
const std::set<std::string>& allowedOrigins();

// The unpacked extension to show the user: supportDirectory/extension as soon as anything exists there, else the
// installation's resources folder followed by "extension" (existing or not), else nullopt when the program runs
// outside an installation. Reads the file system on every call; any thread.
std::optional<std::filesystem::path> extensionDistURL();
// The same rule over given folders.
std::optional<std::filesystem::path> extensionDistURL(const std::filesystem::path& supportDirectory,
                                                      const std::optional<std::filesystem::path>& resourcesDirectory);

}  // namespace drovane::BrowserIntegration
