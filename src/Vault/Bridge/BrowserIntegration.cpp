/*
 * Computes our extension's Chromium origin once from the compiled-in Base64 key, pairs it with the
 * Firefox add-on id in a set built on first use, and picks the extension folder to show,
 * preferring the installed copy over the installation's resources.
 */
#include "Bridge/BrowserIntegration.h"

#include <system_error>

#include "AppIdentity.h"
#include "Crypto/Hash.h"
#include "Platform/InstallLayout.h"

#ifndef DROVANE_EXTENSION_PUBLIC_KEY
#error "DROVANE_EXTENSION_PUBLIC_KEY comes from extension/key.pub (Bridge/ExtensionKey.cmake)"
#endif

namespace drovane::BrowserIntegration {

namespace fs = std::filesystem;

std::string chromiumExtensionID(ByteView publicKeyDER) {
    const Bytes digest = Hash::sha256(publicKeyDER);
    std::string id;
    // Each of the first 16 digest bytes gives two letters, high nibble first: a byte 0x3C yields
    // 'd' then 'm'.
    for (size_t i = 0; i < 16; ++i) {
        id.push_back(static_cast<char>('a' + (digest[i] >> 4)));
        id.push_back(static_cast<char>('a' + (digest[i] & 0x0F)));
    }
    return id;
}

std::string_view extensionPublicKey() { return DROVANE_EXTENSION_PUBLIC_KEY; }

const std::string& chromiumOrigin() {
    // A function-local static, so decoding and hashing run once and concurrent first callers wait
    // for that one run.
    static const std::string origin = [] {
        // The build put valid Base64 here; an empty key would still give a well-formed (useless) id.
        const Bytes der = base64Decode(extensionPublicKey()).value_or(Bytes{});
        return "chrome-extension://" + chromiumExtensionID(der) + "/";
    }();
    return origin;
}

const std::set<std::string>& allowedOrigins() {
    static const std::set<std::string> origins{chromiumOrigin(), std::string(AppIdentity::firefoxExtensionID)};
    return origins;
}

std::optional<fs::path> extensionDistURL() {
    return extensionDistURL(AppIdentity::supportDirectory(), InstallLayout::resourcesDirectory());
}

std::optional<fs::path> extensionDistURL(const fs::path& supportDirectory,
                                         const std::optional<fs::path>& resourcesDirectory) {
    const fs::path installedCopy = supportDirectory / "extension";
    std::error_code error;
    // symlink_status does not follow links, so even a dangling link there counts as present; a
    // failed look-up counts as absent.
    if (fs::exists(fs::symlink_status(installedCopy, error))) return installedCopy;
    if (resourcesDirectory) return *resourcesDirectory / "extension";
    return std::nullopt;
}

}  // namespace drovane::BrowserIntegration
