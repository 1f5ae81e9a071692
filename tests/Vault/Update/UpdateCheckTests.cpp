// The update manager's checks: when they run, what the feed's answers make of the state, the message and the
// announcements.

#include <gtest/gtest.h>

#include "Support/LoopbackHTTPServer.h"
#include "UpdateRig.h"

namespace drovane {
namespace {

using Kind = UpdateState::Kind;
using test::LoopbackHTTPServer;
using test::UpdateRig;

// Builds a QString from UTF-8 so expected messages can be written as plain literals.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Each test gets the rig's manager, settings, clock, background queue, loopback server, and
// recorded announcements and states.
class UpdateCheckTest : public ::testing::Test, public UpdateRig {
  protected:
    // Counts only requests to the feed path, so archive downloads in the same test are not
    // counted.
    size_t feedRequests() const {
        size_t count = 0;
        for (const auto& request : server.requests()) count += request.target == "/api/update";
        return count;
    }
    // Replaces the feed's answer; the body is empty by default.
    void answerFeed(int status, const std::string& body = "") {
        server.answer("/api/update", LoopbackHTTPServer::response(status, body));
    }
};

// Starting twice schedules one check: nothing waits at 7.999 s, and one utility-priority job waits
// at 8 s. Later checks fall at whole multiples of checkInterval after start, giving three feed
// requests.
TEST_F(UpdateCheckTest, ChecksRunEightSecondsAfterStartThenEverySixHoursAndOnlyOnce) {
    answerFeed(404);
    manager->start();
    manager->start();  // the main window shown again
    time.advance(7.999);
    EXPECT_EQ(background.waiting(), 0u);
    time.advance(0.001);
    ASSERT_EQ(background.waiting(), 1u);
    EXPECT_EQ(background.nextPriority(), WorkPriority::utility);
    EXPECT_EQ(manager->state(), UpdateState::checking());
    runBackground();
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_TRUE(manager->lastChecked());
    EXPECT_EQ(manager->message(), std::nullopt);  // automatic checks leave the message alone

    // Total elapsed time becomes checkInterval minus a millisecond, so the second check falls at
    // checkInterval after start, not after the first check.
    time.advance(UpdateManager::checkInterval - 8 - 0.001);
    EXPECT_EQ(background.waiting(), 0u);
    time.advance(0.001);
    runBackground();
    time.advance(UpdateManager::checkInterval);
    runBackground();
    EXPECT_EQ(feedRequests(), 3u);
    EXPECT_EQ(manager->state(), UpdateState::idle());
}

TEST_F(UpdateCheckTest, WithAutomaticChecksSwitchedOffOnlyManualChecksAsk) {
    // With the setting off, nothing is scheduled even after two intervals. A manual check still
    // runs at user-initiated priority and sets a message.
    settings.set(UpdateManager::autoUpdateCheckKey, false);
    EXPECT_FALSE(manager->isEnabled());
    answerFeed(404);
    manager->start();
    time.advance(UpdateManager::checkInterval * 2);
    EXPECT_EQ(background.waiting(), 0u);
    manager->check(true);
    EXPECT_EQ(background.nextPriority(), WorkPriority::userInitiated);
    runBackground();
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_EQ(manager->message(), text("You're up to date."));
}

TEST_F(UpdateCheckTest, ABuildWithoutAKeyNeverAsksAndSaysSoWhenAsked) {
    // An empty public key disables updates. A manual check queues no work, sets a message,
    // announces once and records no check time.
    makeManager("1.0", "");
    EXPECT_FALSE(manager->isEnabled());
    manager->start();
    time.advance(UpdateManager::checkInterval * 2);
    EXPECT_TRUE(announcements.empty()) << "the automatic checks stay silent";
    manager->check(true);
    EXPECT_EQ(background.waiting(), 0u);
    EXPECT_EQ(manager->message(), text("Updates are not set up in this build."));
    // The person who asked hears why, wherever they asked: such a build has no Updates section to show the message.
    EXPECT_EQ(announcements, (std::vector<std::pair<QString, QString>>{
                                 {"This build has no update key", "Updates come with your package or build."}}));
    EXPECT_EQ(manager->state(), UpdateState::idle());
    EXPECT_EQ(manager->lastChecked(), std::nullopt);
    EXPECT_TRUE(server.requests().empty());
}

// What one manual check makes of each answer, from idle and from an offer of 2.0 not yet downloaded.
TEST_F(UpdateCheckTest, EachAnswerOfTheFeedGivesItsStateAndMessage) {
    // 2.0 is the offer set up beforehand, 2.1 a newer answer, and 1.0 the running version.
    const auto release = server.makeRelease("2.0");
    const auto newer = server.makeRelease("2.1");
    const auto same = server.makeRelease("1.0");
    struct Case {
        const char* name;
        int status;
        std::string body;
        Kind fromIdle;
        Kind fromOffer;
        const char* message;
    };
    // Only a 200 naming a newer version offers. A 200 with the same version or unparsable JSON
    // means up to date from both starts. A 404 or an error keeps an existing offer.
    const Case cases[] = {
        {"newer offer", 200, newer.feedJSON(), Kind::available, Kind::available, nullptr},
        {"nothing newer", 200, same.feedJSON(), Kind::idle, Kind::idle, "You're up to date (1.0)."},
        {"not an offer", 200, "{\"version\":", Kind::idle, Kind::idle, "You're up to date (1.0)."},
        {"404", 404, "", Kind::idle, Kind::available, "You're up to date."},
        {"server error", 500, "", Kind::idle, Kind::available,
         "Could not check for updates: The update server sent a bad response (HTTP status 500)."},
        {"redirect elsewhere", 302, "", Kind::idle, Kind::available,
         "Could not check for updates: The update server sent a bad response (HTTP status 302)."},
    };
    for (const Case& c : cases) {
        for (bool fromOffer : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromOffer ? " from an offer" : " from idle"));
            // A fresh manager and an emptied server for each run keep requests and state from
            // leaking between cases.
            makeManager("1.0", server.publicKey());
            server.reset();
            if (fromOffer) offer(release);
            std::string answer = LoopbackHTTPServer::response(c.status, c.body);
            // The redirect points at another host; the check must report it without following it,
            // as the request count below confirms.
            if (c.status == 302)
                answer = LoopbackHTTPServer::response(302, "", {{"Location", "https://elsewhere.example/"}});
            server.answer("/api/update", answer);
            manager->check(true);
            EXPECT_EQ(manager->message(), std::nullopt);  // cleared while the check runs
            runBackground();
            const Kind expected = fromOffer ? c.fromOffer : c.fromIdle;
            EXPECT_EQ(manager->state().kind(), expected);
            if (expected == Kind::available) {
                // A 200 that offers gives 2.1; any other answer that keeps the offer keeps the
                // earlier 2.0.
                const char* version = c.status == 200 ? "2.1" : "2.0";
                EXPECT_EQ(manager->state().offer()->version, *AppVersion::parse(version));
            }
            EXPECT_EQ(manager->message(), c.message ? std::optional(text(c.message)) : std::nullopt);
            EXPECT_EQ(server.requestsTo(test::UpdateServerStandIn::otherHost), 0u);
            EXPECT_TRUE(manager->lastChecked());
        }
    }
}

TEST_F(UpdateCheckTest, AnUnreachableServerIsReportedOnlyToAManualCheck) {
    // The feed host is redirected to a loopback port from freeLoopbackPort, so the connection
    // fails.
    UpdateManager::Configuration configuration{.publicKey = server.publicKey(),
                                               .currentVersion = *AppVersion::parse("1.0"),
                                               .cacheFolder = cacheFolder(),
                                               .network = server.network()};
    configuration.network.connectTo = {"updates.qorvanti.com:443:127.0.0.1:" +
                                       std::to_string(test::freeLoopbackPort())};
    UpdateManager unreachable(settings, time, background, quit, reveal, configuration);
    // An automatic check drops the network error: there is no message and the state is back to
    // idle.
    unreachable.check(false);
    runBackground();
    EXPECT_EQ(unreachable.message(), std::nullopt);
    EXPECT_EQ(unreachable.state(), UpdateState::idle());
    unreachable.check(true);
    runBackground();
    // The text after the prefix depends on the network library, so only its start is compared.
    ASSERT_TRUE(unreachable.message());
    EXPECT_TRUE(unreachable.message()->startsWith(text("Could not check for updates: Network error: ")))
        << unreachable.message()->toStdString();
    EXPECT_EQ(unreachable.state(), UpdateState::idle());
}

TEST_F(UpdateCheckTest, ChecksStartedWhileBusyDoNothing) {
    const auto release = server.makeRelease("2.0");
    server.serveFeed(release);
    server.serveArchive(release);
    // A second check queues nothing while checking or while downloading. Once the state is ready,
    // neither kind of check changes the state, check time or message, and the feed is asked only
    // once in all.
    manager->check(true);  // checking
    manager->check(true);
    EXPECT_EQ(background.waiting(), 1u);
    runBackground();
    const auto checkedAt = manager->lastChecked();
    manager->download();  // downloading
    manager->check(true);
    EXPECT_EQ(background.waiting(), 1u);
    runBackground();
    ASSERT_TRUE(manager->state().is(Kind::ready));
    const auto statesBefore = states.size();
    manager->check(true);
    manager->check(false);
    EXPECT_EQ(background.waiting(), 0u);
    EXPECT_EQ(states.size(), statesBefore);
    EXPECT_EQ(manager->lastChecked(), checkedAt);
    EXPECT_EQ(manager->message(), std::nullopt);
    EXPECT_EQ(feedRequests(), 1u);
}

// An offer is announced when it is new to the user: not again while the same version (2.0 or 2.0.0) stays on
// offer, but again for another version and after a failed download.
TEST_F(UpdateCheckTest, AnOfferIsAnnouncedOncePerVersionOnOffer) {
    // 2.0 is announced; 2.0.0 parses to the same version and is not announced again; 2.1 is new
    // and is announced.
    const std::pair<QString, QString> announced{text("Update available"), text("Drovane 2.0 is ready to download")};
    offer(server.makeRelease("2.0"));
    EXPECT_EQ(announcements, (std::vector{announced}));
    offer(server.makeRelease("2.0.0"));
    EXPECT_EQ(announcements.size(), 1u);
    offer(server.makeRelease("2.1"));
    EXPECT_EQ(announcements.size(), 2u);
    EXPECT_EQ(announcements.back().second, text("Drovane 2.1 is ready to download"));

    // The archive is not there: the download fails; a retry asks the feed again, finds 2.1 still on offer and
    // announces it, since the user saw the failure last.
    manager->download();
    runBackground();
    ASSERT_TRUE(manager->state().is(Kind::failed));
    manager->download();
    runBackground();
    EXPECT_EQ(announcements.size(), 3u);
    EXPECT_TRUE(manager->state().is(Kind::failed));
    // The archive path being last shows the retry went on to download after asking the feed.
    EXPECT_EQ(server.requests().back().target, "/download/Drovane-2.1.tar.xz");

    // A retry that finds nothing on offer downloads nothing.
    answerFeed(404);
    manager->download();
    runBackground();
    EXPECT_EQ(manager->state(), UpdateState::idle());
    EXPECT_EQ(manager->message(), text("You're up to date."));
    // The feed request being last shows that no download was tried.
    EXPECT_EQ(server.requests().back().target, "/api/update");
}

TEST_F(UpdateCheckTest, AnInstalledUpdateIsAnnouncedAtTheFirstStartOfTheNewVersion) {
    // With no recorded last-run version, start only records 1.0.
    manager->start();  // first run: nothing to announce
    EXPECT_TRUE(announcements.empty());
    EXPECT_EQ(settings.string(UpdateManager::lastRunVersionKey), "1.0");

    // At 1.1 the recorded 1.0 triggers the announcement; a second start finds 1.1 recorded and
    // stays silent.
    makeManager("1.1", server.publicKey());
    manager->start();
    const std::pair<QString, QString> announced{text("Drovane updated"), text("Now on version 1.1")};
    EXPECT_EQ(announcements, (std::vector{announced}));
    makeManager("1.1", server.publicKey());
    manager->start();
    EXPECT_TRUE(announcements.empty());

    // An unparsable recorded version announces nothing but is overwritten with the running one.
    settings.set(UpdateManager::lastRunVersionKey, "not a version");
    makeManager("1.2", server.publicKey());
    manager->start();
    EXPECT_TRUE(announcements.empty());
    EXPECT_EQ(settings.string(UpdateManager::lastRunVersionKey), "1.2");
}

TEST_F(UpdateCheckTest, TheFeedRequestNamesTheRunningVersion) {
    answerFeed(404);
    makeManager("3.0.1", server.publicKey());
    manager->check(true);
    runBackground();
    ASSERT_EQ(server.requests().size(), 1u);
    // The user agent carries the version given to makeManager, here 3.0.1.
    EXPECT_EQ(server.requests()[0].header("user-agent"), "Drovane/3.0.1");
    EXPECT_EQ(server.requests()[0].header("accept"), "application/json");
}

}  // namespace
}  // namespace drovane
