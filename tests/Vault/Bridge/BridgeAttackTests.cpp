// Programs of the user's that keep the bridge busy cannot push the browser out. Each attack runs browsers of its own
// (drovane-test-browser, which the test's peer check takes for a browser, as it would a browser executable that
// such a program started) with real drovane-host processes, or with connections of its own that drovane-host's
// helper made for it; the browser's host is started by this test program, the other browser. Once the browser's
// host has been served and an attack is under way, the browser asks once a second: at most one of its requests may
// go unanswered.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Bridge/BridgeServer.h"
#include "Bridge/BrowserIntegration.h"
#include "Support/HostProcess.h"
#include "Support/TempDir.h"
#include "TestPeerCheck.h"
#include "WaitUntil.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using JSON = nlohmann::json;
using namespace std::chrono_literals;

constexpr int patience = 60000;  // milliseconds; only ever reached when something is wrong
constexpr int browserRequests = 10;

class BridgeAttackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::vector<std::string> browsers{fs::read_symlink("/proc/self/exe").string(), DROVANE_TEST_BROWSER};
        server = std::make_unique<BridgeServer>(dir / "data" / "Drovane" / "bridge.sock",
                                                std::make_shared<test::TestPeerCheck>(DROVANE_HOST_PATH, browsers),
                                                answerAtOnce);
    }

    static void answerAtOnce(BridgeRequest request, BridgeServer::Reply reply) {
        BridgeResponse response;
        response.id = request.id;
        response.ok = true;
        response.version = "1";
        response.info = BridgeInfo{};
        reply(response);
    }

    // The next frame `process` writes, while this thread answers the bridge's requests.
    static std::optional<JSON> nextFrom(test::HostProcess& process) {
        std::optional<JSON> frame;
        test::waitUntil(
            [&] {
                if (!frame) frame = process.readReply(10ms);
                return frame.has_value();
            },
            patience);
        return frame;
    }

    // A program of the user's with a browser of its own, under way with `plan` (see drovane-test-browser).
    std::unique_ptr<test::HostProcess> attack(std::vector<std::string> plan) {
        plan.insert(plan.begin(), {DROVANE_HOST_PATH, origin});
        auto attacker = std::make_unique<test::HostProcess>(DROVANE_TEST_BROWSER, plan, dir / "data");
        const auto ready = nextFrom(*attacker);
        EXPECT_EQ(ready, (JSON{{"ready", true}})) << "the attack did not get under way";
        return attacker;
    }

    // The attacker's tally: its hosts' requests answered and refused, and the connections of its own it made.
    static JSON endAttack(test::HostProcess& attacker) {
        attacker.closeInput();
        return nextFrom(attacker).value_or(JSON());
    }

    // The browser's host asks once a second; how many of its requests were not answered. What they got instead goes
    // to the test's output.
    int refusedOfTheBrowser(test::HostProcess& browser) {
        int refused = 0;
        for (int64_t id = 100; id < 100 + browserRequests; ++id) {
            QElapsedTimer second;
            second.start();
            browser.send({{"id", id}, {"type", "status"}});
            const auto reply = nextFrom(browser);
            if (!reply || (*reply)["ok"] != true) {
                ++refused;
                std::cout << "the browser's request " << id << " got " << (reply ? reply->dump() : "no reply") << "\n";
            }
            // The browser asks at its pace; the bridge's work goes on meanwhile.
            while (second.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return refused;
    }

    // The browser's host, served before the attack starts.
    std::unique_ptr<test::HostProcess> servedBrowser() {
        auto browser =
            std::make_unique<test::HostProcess>(DROVANE_HOST_PATH, std::vector<std::string>{origin}, dir / "data");
        browser->send({{"id", 1}, {"type", "status"}});
        const auto reply = nextFrom(*browser);
        EXPECT_TRUE(reply && (*reply)["ok"] == true) << (reply ? reply->dump() : "no reply");
        return browser;
    }

    const std::string origin = BrowserIntegration::chromiumOrigin();
    test::TempDir dir;
    std::unique_ptr<BridgeServer> server;
};

// The whole check: one refusal is allowed for an attack that has just begun.
void expectServedThroughout(int refused, const JSON& tally) {
    EXPECT_LE(refused, 1) << "the browser's requests refused";
    EXPECT_GT(tally.value("answered", 0) + tally.value("connections", 0), 0)
        << "the attack got nowhere: " << tally.dump();
}

TEST_F(BridgeAttackTest, FortyFiveHostsOfOneBrowserAskingBackToBack) {
    auto browser = servedBrowser();
    auto attacker = attack({"hosts=45"});
    const int refused = refusedOfTheBrowser(*browser);
    expectServedThroughout(refused, endAttack(*attacker));
}

TEST_F(BridgeAttackTest, FortyHostsAskingEveryThreeSeconds) {
    auto browser = servedBrowser();
    auto attacker = attack({"hosts=40", "every=3"});
    const int refused = refusedOfTheBrowser(*browser);
    expectServedThroughout(refused, endAttack(*attacker));
}

TEST_F(BridgeAttackTest, ThirtyOneConnectionsThatNeverReadTheirRepliesAndANewHostEveryHalfSecond) {
    auto browser = servedBrowser();
    auto attacker = attack({"pipelined=31", "churn=0.5"});
    const int refused = refusedOfTheBrowser(*browser);
    expectServedThroughout(refused, endAttack(*attacker));
}

// Browsers enough to take every place: each holds at most its share.
TEST_F(BridgeAttackTest, FiveBrowsersOfNineHostsEachAskingBackToBack) {
    auto browser = servedBrowser();
    std::vector<std::unique_ptr<test::HostProcess>> attackers;
    for (int i = 0; i < 5; ++i) attackers.push_back(attack({"hosts=9"}));
    const int refused = refusedOfTheBrowser(*browser);
    int answered = 0;
    for (auto& attacker : attackers) answered += endAttack(*attacker).value("answered", 0);
    expectServedThroughout(refused, {{"answered", answered}});
}

}  // namespace
}  // namespace drovane
