// Our extension's identities and where its unpacked copy is found.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "Bridge/BrowserIntegration.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;

// Worked out independently of this code: openssl pkey -pubin -in extension/key.pub -outform DER | sha256sum,
// the first 32 hexadecimal digits mapped 0-f to a-p.
const char* const ourExtensionID = "apmmkddingccbhegakbgcpmclfokodfj";

std::string keyFileBase64() {
    std::ifstream file(DROVANE_EXTENSION_KEY_FILE);
    std::stringstream text;
    text << file.rdbuf();
    // Drops the PEM marker lines and every newline, leaving the key's base64 text as one line.
    return std::regex_replace(text.str(), std::regex("-----[A-Z ]+-----|\n"), "");
}

TEST(BrowserIntegrationTest, ChromiumIDIsTheKeysDigestInLettersAToP) {
    // SHA-256 of nothing begins e3b0c44298fc1c149afbf4c8996fb924.
    EXPECT_EQ(BrowserIntegration::chromiumExtensionID({}), "odlameecjipmbmbejkplpemijjgpljce");
    // The key file's text must decode as base64, or the ID check below cannot run.
    auto der = base64Decode(keyFileBase64());
    ASSERT_TRUE(der);
    EXPECT_EQ(BrowserIntegration::chromiumExtensionID(*der), ourExtensionID);
}

TEST(BrowserIntegrationTest, AllowsOurChromiumOriginAndFirefoxAddOnOnly) {
    // The compiled-in key and the repository's key file must agree, so the ID derived from one
    // matches the other.
    EXPECT_EQ(BrowserIntegration::extensionPublicKey(), keyFileBase64()) << "the key compiled in is the repository's";
    EXPECT_EQ(BrowserIntegration::chromiumOrigin(), std::string("chrome-extension://") + ourExtensionID + "/");
    // Exactly two origins: the Chromium one, ending in a slash, and the Firefox add-on ID.
    EXPECT_EQ(BrowserIntegration::allowedOrigins(),
              (std::set<std::string>{std::string("chrome-extension://") + ourExtensionID + "/", "drovane@qorvanti"}));
}

TEST(BrowserIntegrationTest, ExtensionFolderIsTheInstalledCopyOnceItExists) {
    test::TempDir dir;
    const fs::path support = dir / "support", resources = dir / "share" / "drovane";
    // The temporary folder is empty here, so the resources path is returned though nothing exists
    // there.
    EXPECT_EQ(BrowserIntegration::extensionDistURL(support, resources), resources / "extension")
        << "the installation's folder, before any copy, whether or not it exists";
    EXPECT_EQ(BrowserIntegration::extensionDistURL(support, std::nullopt), std::nullopt);

    fs::create_directories(support);
    // Only the path's existence is checked: a plain file named extension makes the support copy
    // win.
    std::ofstream(support / "extension") << "a file counts too";
    EXPECT_EQ(BrowserIntegration::extensionDistURL(support, resources), support / "extension");
    EXPECT_EQ(BrowserIntegration::extensionDistURL(support, std::nullopt), support / "extension");
}

}  // namespace
}  // namespace drovane
