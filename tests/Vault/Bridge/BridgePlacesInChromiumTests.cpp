// Places on the bridge for real browser processes, checked by the program's own peer check: headless Chromium
// processes hold every place with real drovane-host processes below them (drovane-test-browser starts the hosts and
// then runs Chromium in its own place, as a program of the user's can), or processes of Chromium's executable that
// never got to run it do; the person's browser comes later.
//
// Every wait is for a frame that a stand-in writes whatever happens (it is ready or says it cannot be, a tally ends its
// turns) or for its end: never for a time that a busy computer could use up.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Bridge/BridgeServer.h"
#include "Bridge/BrowserIntegration.h"
#include "BridgeLog.h"
#include "HostReply.h"
#include "Support/BackgroundProgram.h"
#include "Support/FileContents.h"
#include "Support/HostProcess.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using JSON = nlohmann::json;
using namespace std::chrono_literals;

const JSON ready = {{"ready", true}};
const fs::path chromium = "/usr/lib/chromium/chromium";

class BridgePlacesInChromiumTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(chromium)) GTEST_SKIP() << "needs Chromium at " << chromium;
        startServer(BridgeLimits{.maxConnections = 8});
    }

    void startServer(BridgeLimits bridgeLimits) {
        limits = bridgeLimits;
        server = std::make_unique<BridgeServer>(
            dir / "data" / "Drovane" / "bridge.sock", std::make_shared<BridgePeerCheck>(DROVANE_HOST_PATH),
            [](BridgeRequest request, BridgeServer::Reply reply) {
                BridgeResponse response;
                response.id = request.id;
                response.ok = true;
                response.version = "1";
                reply(response);
            },
            limits);
    }

    // A headless Chromium (flags as the extension's browser test has them) with drovane-host processes below it,
    // going about `plan` (see drovane-test-browser).
    std::unique_ptr<test::HostProcess> browser(const std::string& name, std::vector<std::string> plan) {
        plan.insert(plan.begin(), {DROVANE_HOST_PATH, BrowserIntegration::chromiumOrigin()});
        for (const char* word :
             {"--", chromium.c_str(), "--headless", "--no-first-run", "--disable-gpu", "--password-store=basic",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--no-default-browser-check", "--disable-features=Translate,OptimizationHints,MediaRouter"})
            plan.emplace_back(word);
        plan.push_back("--user-data-dir=" + (dir / "profiles" / name).string());
        if (::geteuid() == 0) plan.emplace_back("--no-sandbox");  // Chromium's sandbox refuses root
        plan.emplace_back("about:blank");
        return std::make_unique<test::HostProcess>(DROVANE_TEST_BROWSER, plan, dir / "data");
    }

    // The next frame `process` writes, while this thread answers the bridge's requests.
    static std::optional<JSON> nextFrom(test::HostProcess& process) { return test::nextReplyOrEndOf(process); }

    BridgeLimits limits;
    test::TempDir dir;
    std::unique_ptr<BridgeServer> server;
};

// Four browsers hold two places each, all there are, and their hosts ask every 0.3 seconds, so that a place that
// comes free is taken at once. The person's browser, started after them, asks once a second through one host, then
// through the next (the first ended, as when the browser closes its port): each may have one request refused.
TEST_F(BridgePlacesInChromiumTest, ABrowserStartedWhileOthersHoldEveryPlaceIsServedAndSoIsItsNextHost) {
    std::vector<std::unique_ptr<test::HostProcess>> others;
    for (size_t i = 0; i < limits.maxConnections / 2; ++i)
        others.push_back(browser("other-" + std::to_string(i), {"hosts=2", "every=0.3"}));
    for (auto& other : others) ASSERT_EQ(nextFrom(*other), ready) << "a browser did not get its places";

    auto person = browser("person", {"hosts=2", "turns=6", "every=1"});
    const auto tally = nextFrom(*person);
    ASSERT_TRUE(tally) << "the person's browser did not finish";
    std::cout << "the person's browser: " << tally->dump() << "\n";
    ASSERT_EQ((*tally)["refusedByHost"].size(), 2u) << tally->dump();
    EXPECT_LE((*tally)["refusedByHost"][0], 1) << "the browser's first host: " << tally->dump();
    EXPECT_LE((*tally)["refusedByHost"][1], 1) << "its next host: " << tally->dump();

    for (auto& other : others) {
        other->closeInput();
        const auto otherTally = nextFrom(*other);
        EXPECT_TRUE(otherTally && (*otherTally)["answered"] > 0) << "the others' hosts were served too";
    }
}

// A program of the user's holds every place but the served browser's for processes of Chromium's executable that
// never run any of Chromium: each stopped at its exec (traced), with drovane-host's helper below it connecting for
// the program, and then left at the tracer's stop, let go stopped, killed, or made to exec another program (a small
// one that runs on); or all of them made by one such process with clone(CLONE_VM), sharing its memory, each asleep
// and untraced. It takes every place that comes free, trying again every 0.3 seconds. A browser the person
// starts afterwards asks once a second, and so does the served browser's next host once its first has ended: each
// may have one request refused at most, and the log stays short.
class BridgePlacesHeldForHaltedBrowsersTest : public BridgePlacesInChromiumTest,
                                              public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        if (!fs::exists(chromium)) GTEST_SKIP() << "needs Chromium at " << chromium;
        startServer({});  // the program's own limits
    }

    test::BridgeLog log;
};

TEST_P(BridgePlacesHeldForHaltedBrowsersTest, ABrowserStartedAfterwardsIsServedAndSoIsTheServedBrowsersNextHost) {
    const std::string halt = GetParam();
#if !defined(__x86_64__)
    if (halt == "replaced" || halt == "shared")
        GTEST_SKIP() << "the stand-in writes the system calls it makes them make for x86-64 only";
#endif
    constexpr int asks = 4;
    const std::string turns = "turns=" + std::to_string(asks);
    auto served = browser("served", {"hosts=2", turns, "every=1", "await=1"});
    const auto firstTurn = nextFrom(*served);
    ASSERT_TRUE(firstTurn && firstTurn->contains("turn")) << "the served browser's first host was not served";
    EXPECT_EQ((*firstTurn)["refused"], 0) << firstTurn->dump();

    const std::string held = "held=" + std::to_string(limits.maxConnections - 1);
    test::HostProcess holder(DROVANE_TEST_BROWSER,
                             {DROVANE_HOST_PATH, BrowserIntegration::chromiumOrigin(), held,
                              "executable=" + chromium.string(), "halt=" + halt, "retake=0.3"},
                             dir / "data");
    ASSERT_EQ(nextFrom(holder), ready) << "the program did not get its places";

    auto late = browser("late", {"hosts=1", turns, "every=1"});
    const auto lateTally = nextFrom(*late);
    ASSERT_TRUE(lateTally) << "the late browser did not finish";
    std::cout << "the browser started afterwards: " << lateTally->dump() << "\n";
    EXPECT_LE((*lateTally)["refusedByHost"][0], 1) << lateTally->dump();

    served->write(Bytes{'n'});  // its first host ends, and the next asks
    const auto nextTurn = nextFrom(*served);
    ASSERT_TRUE(nextTurn && nextTurn->contains("turn")) << "the served browser's next host did not finish";
    std::cout << "the served browser's next host: " << nextTurn->dump() << "\n";
    EXPECT_LE((*nextTurn)["refused"], 1) << nextTurn->dump();

    holder.closeInput();
    const auto tally = nextFrom(holder);
    ASSERT_TRUE(tally);
    std::cout << "the program: " << tally->dump() << "\n";
    EXPECT_GE((*tally)["held"], limits.maxConnections - 3) << "the program lost its places: " << tally->dump();
    // Nobody was turned away: at most the lines of one window.
    const std::string log = test::BridgeLog::text();
    EXPECT_LE(static_cast<size_t>(std::ranges::count(log, '\n')), 2 * limits.refusalReasonsLogged + 1) << log;
}

INSTANTIATE_TEST_SUITE_P(Halts, BridgePlacesHeldForHaltedBrowsersTest,
                         ::testing::Values("ended", "traced", "stopped", "replaced", "shared"));

// The person's browser under strace (which stops it at every system call it makes, as a debugger may) while two
// places, all there are, are held by it and another running browser, one each. A browser started meanwhile asks
// eight times and is turned away each time: no newcomer takes a running browser's last connection, traced or not.
// The person's browser is answered every time.
TEST_F(BridgePlacesInChromiumTest, ATracedBrowserThatRunsKeepsItsLastConnection) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace";
    server.reset();
    startServer(BridgeLimits{.maxConnections = 2});
    auto person = browser("person", {"hosts=1", "every=0.2"});
    ASSERT_EQ(nextFrom(*person), ready);
    auto other = browser("other", {"hosts=1", "every=0.3"});
    ASSERT_EQ(nextFrom(*other), ready);

    // The stand-in runs Chromium in its own place: its process is the person's browser.
    const std::string status = "/proc/" + std::to_string(person->pid()) + "/status";
    auto tracer = std::make_unique<test::BackgroundProgram>(
        std::vector<std::string>{"strace", "-qq", "-o", "/dev/null", "-p", std::to_string(person->pid())},
        dir / "strace.log");
    const auto traced = [&] {
        std::ifstream file(status);
        for (std::string line; std::getline(file, line);)
            if (line.starts_with("TracerPid:")) return std::stol(line.substr(10)) != 0;
        return false;
    };
    while (!traced()) {
        ASSERT_TRUE(tracer->running()) << "strace could not trace the browser: " << test::readText(dir / "strace.log");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    constexpr int asks = 8;
    auto late = browser("late", {"hosts=1", "turns=" + std::to_string(asks), "every=0.3"});
    const auto lateTally = nextFrom(*late);
    ASSERT_TRUE(lateTally) << "the late browser did not finish";
    EXPECT_TRUE(traced()) << "strace left before the newcomers came";
    EXPECT_EQ((*lateTally)["refusedByHost"][0], asks) << "a newcomer took a place: " << lateTally->dump();

    tracer.reset();
    person->closeInput();
    const auto tally = nextFrom(*person);
    ASSERT_TRUE(tally);
    std::cout << "the traced browser: " << tally->dump() << "\n";
    EXPECT_EQ((*tally)["refused"], 0) << tally->dump();
    EXPECT_GT((*tally)["answered"], asks) << tally->dump();
}

}  // namespace
}  // namespace drovane
