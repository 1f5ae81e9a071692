// The whole road of a request: a frame written by the test, acting as the browser, to the real drovane-host, which
// relays it over the bridge socket to the server and the request handler in this process, over a real vault.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AppIdentity.h"
#include "Bridge/BridgeServer.h"
#include "Bridge/BrowserIntegration.h"
#include "BridgeHandlerRig.h"
#include "Support/HostProcess.h"
#include "TestPeerCheck.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

using JSON = nlohmann::json;
using namespace std::chrono_literals;

std::optional<JSON> replyFrom(HostProcess& host) {
    std::optional<JSON> reply;
    // The handler runs on this thread: read in short steps while waitUntil turns the event loop.
    waitUntil(
        [&] {
            if (!reply) reply = host.readReply(10ms);
            return reply.has_value();
        },
        20000);
    return reply;
}

TEST(BridgeThroughHost, AFramedMatchComesBackWithThePagesLogins) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    const ItemOverview exact =
        rig.add(ItemType::login, "Mail", "ada", {"https://mail.example.com"}, {{"password", "pw"}}, rig.clock - 10);
    const ItemOverview site =
        rig.add(ItemType::login, "Example", "ada", {"https://example.com"}, {{"password", "pw"}}, rig.clock);
    rig.addLogin("Elsewhere", "https://other.org");

    BridgeServer server(
        AppIdentity::bridgeSocketURL(),
        std::make_shared<TestPeerCheck>(DROVANE_HOST_PATH, std::filesystem::read_symlink("/proc/self/exe").string()),
        rig.handler->serverHandler());
    HostProcess host(DROVANE_HOST_PATH, {BrowserIntegration::chromiumOrigin()}, rig.dataHome());

    host.send({{"id", 21}, {"type", "match"}, {"url", "https://mail.example.com/inbox"}});
    const auto reply = replyFrom(host);
    ASSERT_TRUE(reply) << "no framed reply";
    EXPECT_EQ((*reply)["id"], 21);
    EXPECT_EQ((*reply)["ok"], true);
    EXPECT_EQ((*reply)["locked"], false);
    ASSERT_EQ((*reply)["items"].size(), 2u) << reply->dump();
    EXPECT_EQ((*reply)["items"][0], JSON({{"id", exact.id().uuidString()},
                                          {"title", "Mail"},
                                          {"username", "ada"},
                                          {"host", "mail.example.com"},
                                          {"type", "login"},
                                          {"favorite", false}}));
    EXPECT_EQ((*reply)["items"][1]["id"], site.id().uuidString());

    // The host stamps the origin: a frame claiming another one is still our extension's.
    host.send({{"id", 22}, {"type", "status"}, {"origin", "chrome-extension://someone-else/"}});
    const auto status = replyFrom(host);
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["ok"], true) << status->dump();
}

}  // namespace
}  // namespace drovane::test
