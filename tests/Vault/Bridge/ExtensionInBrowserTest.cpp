// The extension in a real browser: Chromium (driven through chromedriver by extension_in_chromium.py) loads the
// installed copy of the extension unpacked, finds our native-messaging manifest in its profile, starts the real
// drovane-host of the installation, which reaches the real BridgeServer of this program, peer checks and all. The
// page is a login form served on 127.0.0.1; the vault is a real unlocked vault in a temporary folder.
//
// The requests are answered by the application's own request handler over a real session (SessionRig).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "AppIdentity.h"
#include "Bridge/BridgeHandler.h"
#include "Bridge/BridgePeerCheck.h"
#include "Bridge/BridgeServer.h"
#include "Bridge/NativeMessagingInstaller.h"
#include "Model/ItemType.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/ChromiumSandbox.h"
#include "Support/VaultFixtures.h"
#include "WaitUntil.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;

const fs::path installation = DROVANE_TEST_INSTALLATION;
const char* const driverScript = DROVANE_BROWSER_DRIVER;

TEST(ExtensionInBrowserTest, FillsTheStoredLoginAndSavesOneSubmittedOnThePage) {
    if (const auto why = test::whyChromiumHasNoSandbox()) GTEST_SKIP() << *why;
    const fs::path host = installation / "bin" / "drovane-host";
    const fs::path extension = installation / "share" / "drovane" / "extension" / "chromium";
    ASSERT_TRUE(fs::exists(host)) << "cmake --install did not lay out " << installation;

    test::SessionRig rig;  // its temporary home holds the vault, the profile and the manifests
    VaultSession& session = rig.startUnlocked();
    const Timestamp now = drovane::now();
    session.save(ItemOverview(UUID::random(), ItemType::login, "Local shop", std::string("ada@example.com"),
                              {"http://127.0.0.1/"}, {}, {}, std::nullopt, false, now, now),
                 test::loginDetails("stored-secret"));

    NativeMessagingInstaller::install(NativeMessagingInstaller::Browser::chromium, host);
    Clipboard clipboard(rig.fakeClipboard, rig.time);
    auto handler = BridgeHandler::make({.session = session,
                                        .settings = rig.settings,
                                        .clipboard = clipboard,
                                        .showMainWindow = [] {},
                                        .showSettings = [] {}});
    BridgeServer server(AppIdentity::bridgeSocketURL(), std::make_shared<BridgePeerCheck>(host),
                        handler->serverHandler());

    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start("/usr/bin/python3", {driverScript, QString::fromStdString(extension.string()),
                                      QString::fromStdString((AppIdentity::userConfigHome() / "chromium").string()),
                                      QStringLiteral(DROVANE_BINARY_DIR "/renderings")});
    ASSERT_TRUE(driver.waitForStarted());
    // On a busy computer Chromium takes tens of seconds to start and to take each of the pictures.
    ASSERT_TRUE(test::waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 540000))
        << "the browser test did not finish";
    EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver.exitCode(), 0);

    bool saved = false;
    for (const ItemOverview& item : session.items())
        if (item.username == "grace" && item.urls == std::vector<std::string>{"http://127.0.0.1"})
            saved = session.store()->details(item.id()).fields.at("password") == "new-secret";
    EXPECT_TRUE(saved) << "the login submitted on the page is in the vault";
}

}  // namespace
}  // namespace drovane
