// Programs of the user's that keep the bridge busy cannot push the browser out. Each attack runs browsers of its own
// (drovane-test-browser, which the test's peer check takes for a browser, as it would a browser executable that
// such a program started) with real drovane-host processes, or with connections of its own that drovane-host's
// helper made for it; the browser's host is started by this test program, the other browser. Once the browser's
// host has been served and an attack is under way, the browser asks once a second: at most one of its requests may
// go unanswered.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "Bridge/BridgeServer.h"
#include "Bridge/BrowserIntegration.h"
#include "BridgeLog.h"
#include "Browser/UnixSocket.h"
#include "HostReply.h"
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
    void SetUp() override { startServer({}); }

    void startServer(BridgeLimits limits) {
        server.reset();
        const std::vector<std::string> browsers{fs::read_symlink("/proc/self/exe").string(), DROVANE_TEST_BROWSER};
        server = std::make_unique<BridgeServer>(
            socketPath(), std::make_shared<test::TestPeerCheck>(DROVANE_HOST_PATH, browsers), answerAtOnce, limits);
    }

    fs::path socketPath() const { return dir / "data" / "Drovane" / "bridge.sock"; }

    static void answerAtOnce(BridgeRequest request, BridgeServer::Reply reply) {
        BridgeResponse response;
        response.id = request.id;
        response.ok = true;
        response.version = "1";
        response.info = BridgeInfo{};
        reply(response);
    }

    // The next frame `process` writes, while this thread answers the bridge's requests.
    static std::optional<JSON> nextFrom(test::HostProcess& process) { return test::nextReplyFrom(process, patience); }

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
    test::BridgeLog log;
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

// Sixteen threads of a program of the user's connect straight to the socket as fast as they can while the browser
// asks: each connection is refused, and the log says so once per reason in each window (here 3 seconds in place of
// the program's minute) with the count of the rest, so that it grows by a few lines a window however many come.
TEST_F(BridgeAttackTest, AFloodOfRefusedConnectionsAddsAFewLinesAWindowToTheLog) {
    constexpr double window = 3;
    startServer({.refusalLogSeconds = window});
    auto browser = servedBrowser();
    std::atomic<bool> stop = false;
    std::atomic<size_t> connections = 0;
    std::vector<std::thread> flood;
    for (int i = 0; i < 16; ++i)
        flood.emplace_back([&] {
            // Bounded in count as well as by the browser's requests.
            for (int made = 0; !stop && made < 100'000; ++made)
                if (auto fd = UnixSocket::connect(socketPath().string())) {
                    ++connections;
                    ::close(*fd);
                }
        });
    QElapsedTimer flooding;
    flooding.start();
    const int refused = refusedOfTheBrowser(*browser);
    stop = true;
    for (std::thread& thread : flood) thread.join();
    const double seconds = double(flooding.elapsed()) / 1000;
    std::cout << connections << " connections in " << seconds << " seconds\n";

    // Every connection made is accounted for once the last window's counts are out.
    const auto accounted = [] {
        size_t total = 0;
        const std::string text = test::BridgeLog::text();
        const std::regex count("refused ([0-9]+) more connections?");
        for (auto line = std::sregex_iterator(text.begin(), text.end(), count); line != std::sregex_iterator(); ++line)
            total += std::stoul((*line)[1]);
        for (size_t at = text.find("refused a connection: "); at != std::string::npos;
             at = text.find("refused a connection: ", at + 1))
            ++total;
        return total;
    };
    EXPECT_TRUE(test::waitUntil([&] { return accounted() == connections; }, patience))
        << accounted() << " refusals in the log for " << connections << " connections";
    EXPECT_LE(refused, 1) << "the browser's requests refused";
    const std::string text = test::BridgeLog::text();
    const size_t windows = static_cast<size_t>(seconds / window) + 2;
    EXPECT_GT(connections, windows * 2) << "the flood made too few connections to tell";
    // One reason (the test program is no drovane-host): its line and its count, each window.
    EXPECT_LE(static_cast<size_t>(std::ranges::count(text, '\n')), windows * 2) << text;
    EXPECT_LE(text.size(), windows * 512) << text;
    std::cout << "the log:\n" << text;
}

}  // namespace
}  // namespace drovane
