// The extension in a real browser: Chromium (driven through chromedriver by extension_in_chromium.py) loads the
// installed copy of the extension unpacked, finds our native-messaging manifest in its profile, starts the real
// drovane-host of the installation, which reaches the real BridgeServer of this program, peer checks and all. The
// page is a login form served on 127.0.0.1; the vault is a real unlocked vault in a temporary folder.
//
// Until the application answers the bridge itself, this program answers "match", "fill" and "save" as the
// application does, over the vault store (BridgeAnswers below); every other request gets the plain status reply.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "AppIdentity.h"
#include "Bridge/BridgePeerCheck.h"
#include "Bridge/BridgeServer.h"
#include "Bridge/NativeMessagingInstaller.h"
#include "Browser/BrowserMatch.h"
#include "Browser/DomainMatcher.h"
#include "Model/ItemType.h"
#include "StatusReply.h"
#include "Support/VaultFixtures.h"
#include "URL.h"
#include "WaitUntil.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;

const fs::path installation = DROVANE_TEST_INSTALLATION;
const char* const driverScript = DROVANE_BROWSER_DRIVER;

// The bridge's answers for the requests the extension makes in this test, over one unlocked vault.
class BridgeAnswers {
  public:
    explicit BridgeAnswers(std::shared_ptr<VaultStore> store) : store_(std::move(store)) {}

    BridgeResponse answer(const BridgeRequest& request) {
        if (request.type == "match") {
            const auto page = URL::parse(request.url.value_or(""));
            if (!page) return BridgeResponse::failure(request.id, "bad_url");
            BridgeResponse reply = status(request.id);
            reply.items.emplace();
            for (const ItemOverview& item : matches(*page)) reply.items->emplace_back(item, std::nullopt);
            return reply;
        }
        if (request.type == "fill") {
            const auto page = URL::parse(request.url.value_or(""));
            if (!page || !request.itemID) return BridgeResponse::failure(request.id, "bad_request");
            for (const ItemOverview& item : matches(*page)) {
                if (item.id() != *request.itemID) continue;
                const ItemDetails details = store_->details(item.id());
                BridgeResponse reply = status(request.id);
                reply.credential = BridgeCredential{item.username, details.fields.at("password"), std::nullopt};
                return reply;
            }
            return BridgeResponse::failure(request.id, "origin_mismatch");
        }
        if (request.type == "save") {
            const auto page = URL::parse(request.url.value_or(""));
            if (!page || page->host.empty() || request.password.value_or("").empty())
                return BridgeResponse::failure(request.id, "bad_request");
            const Timestamp now = drovane::now();
            const ItemOverview saved = store_->save(
                ItemOverview(UUID::random(), ItemType::login, page->host, request.username,
                             {page->scheme + "://" + page->host}, {}, {"browser"}, std::nullopt, false, now, now),
                ItemDetails({{"password", *request.password}}, {}));
            BridgeResponse reply = status(request.id);
            reply.items = std::vector<BridgeItem>{BridgeItem(saved, std::nullopt)};
            return reply;
        }
        return status(request.id);
    }

  private:
    std::vector<ItemOverview> matches(const URL& page) {
        return BrowserMatch::rank(store_->loadOverviews().items, page, DomainMatcher::shared());
    }

    static BridgeResponse status(int64_t id) { return test::statusReply(id, false); }

    std::shared_ptr<VaultStore> store_;
};

TEST(ExtensionInBrowserTest, FillsTheStoredLoginAndSavesOneSubmittedOnThePage) {
    const fs::path host = installation / "bin" / "drovane-host";
    const fs::path extension = installation / "share" / "drovane" / "extension";
    ASSERT_TRUE(fs::exists(host)) << "cmake --install did not lay out " << installation;

    auto store = test::makeVault(AppIdentity::defaultVaultURL());
    const Timestamp now = drovane::now();
    store->save(ItemOverview(UUID::random(), ItemType::login, "Local shop", std::string("ada@example.com"),
                             {"http://127.0.0.1/"}, {}, {}, std::nullopt, false, now, now),
                test::loginDetails("stored-secret"));

    NativeMessagingInstaller::install(NativeMessagingInstaller::Browser::chromium, host);
    BridgeAnswers answers(store);
    BridgeServer server(AppIdentity::bridgeSocketURL(), std::make_shared<BridgePeerCheck>(host),
                        [&](BridgeRequest request, BridgeServer::Reply reply) { reply(answers.answer(request)); });

    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start("/usr/bin/python3", {driverScript, QString::fromStdString(extension.string()),
                                      QString::fromStdString((AppIdentity::userConfigHome() / "chromium").string()),
                                      QStringLiteral(DROVANE_BINARY_DIR "/renderings")});
    ASSERT_TRUE(driver.waitForStarted());
    ASSERT_TRUE(test::waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 110000))
        << "the browser test did not finish";
    EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver.exitCode(), 0);

    bool saved = false;
    for (const ItemOverview& item : store->loadOverviews().items)
        if (item.username == "grace" && item.urls == std::vector<std::string>{"http://127.0.0.1"})
            saved = store->details(item.id()).fields.at("password") == "new-secret";
    EXPECT_TRUE(saved) << "the login submitted on the page is in the vault";
}

}  // namespace
}  // namespace drovane
