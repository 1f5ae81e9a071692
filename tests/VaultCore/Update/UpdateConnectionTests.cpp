/*
 * Exercises UpdateConnection against a loopback HTTPS server shared by the whole suite.
 * SetUpTestSuite builds that server and one connection from the server's network options, and
 * SetUp resets the server's canned answers and recorded requests before each test. Each test
 * registers answers by path, and optionally by host, then calls fetchFeed or download. It then
 * checks the returned status and body or the file, the requests the server saw, the progress
 * reports and what is left in a fresh temporary cache. Together the tests pin which redirects are
 * followed, how oversized or broken bodies are refused, and that failures leave no file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>

#include "Support/ErrorChecks.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "Support/UpdateServerStandIn.h"
#include "Update/UpdateConnection.h"
#include "Update/UpdateError.h"
#include "Update/UpdateFeed.h"

namespace drovane {
namespace {

using test::LoopbackHTTPServer;
using test::UpdateServerStandIn;
namespace fs = std::filesystem;

// The version the connection sends as its own; offers for 2.0 count as newer. It also appears in
// the user agent, checked as ending in /1.0.
const AppVersion current = *AppVersion::parse("1.0");

// A body of `size` bytes without a declared length: the server closes the connection at its end.
std::string unmeasuredAnswer(size_t size) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(size, 'x');
}

class UpdateConnectionTest : public ::testing::Test {
  protected:
    // Static, so one server and one connection serve every test; they are destroyed in reverse
    // order of creation.
    static void SetUpTestSuite() {
        server = new UpdateServerStandIn;
        connection = new UpdateConnection(server->network());
    }
    static void TearDownTestSuite() {
        delete connection;
        delete server;
    }
    // Without this, answers and recorded requests from one test would leak into the next.
    void SetUp() override { server->reset(); }

    // The offer of `release` as the feed would give it.
    UpdateOffer offerFor(const UpdateServerStandIn::Release& release) const {
        // allowLocal is false, so the release's feed must pass the production URL rules. On
        // failure the error is recorded and an empty offer is returned, so the test goes on and
        // fails later.
        auto offer = UpdateFeed::parse(asBytes(release.feedJSON()), current, false);
        EXPECT_TRUE(offer) << release.feedJSON();
        return offer.value_or(UpdateOffer{});
    }

    // Downloads into this test's own temporary cache and records progress in reports.
    fs::path download(const UpdateOffer& offer, std::stop_token stop = {}) {
        return connection->download(offer, current, cache.path(), progress, stop);
    }

    // Walks the cache recursively but lists only non-directories, so folders created during a
    // download are not counted as leftovers.
    std::vector<fs::path> filesInCache() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(cache.path()))
            if (!entry.is_directory()) files.push_back(entry.path());
        return files;
    }

    static UpdateServerStandIn* server;
    static UpdateConnection* connection;
    test::TempDir cache;
    std::vector<std::pair<int64_t, int64_t>> reports;
    // Appends every (received, expected) callback pair, so tests can check both the order and the
    // final values.
    UpdateConnection::Progress progress = [this](int64_t received, int64_t expected) {
        reports.emplace_back(received, expected);
    };
};

UpdateServerStandIn* UpdateConnectionTest::server = nullptr;
UpdateConnection* UpdateConnectionTest::connection = nullptr;

TEST_F(UpdateConnectionTest, TheFeedIsAskedForAtTheServersOwnNameWithItsHeaders) {
    auto release = server->makeRelease("2.0");
    server->serveFeed(release);
    auto answer = connection->fetchFeed(current);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(toString(answer.body), release.feedJSON());
    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/update");
    // The Host header carries UpdateFeed::allowedHost, so the request names the update server
    // itself.
    EXPECT_EQ(requests[0].header("host"), UpdateFeed::allowedHost);
    EXPECT_EQ(requests[0].header("accept"), "application/json");
    EXPECT_EQ(requests[0].header("user-agent"), "Drovane/1.0");
}

TEST_F(UpdateConnectionTest, AnyStatusOfTheFeedIsAnAnswer) {
    for (int status : {404, 500}) {
        // fetchFeed returns error statuses as answers instead of failing; judging them is left to
        // its caller.
        server->answer("/api/update", LoopbackHTTPServer::response(status, "no"));
        EXPECT_EQ(connection->fetchFeed(current).status, status);
    }
}

TEST_F(UpdateConnectionTest, ACertificateTheSystemDoesNotTrustIsRefused) {
    HTTPSession::Options untrusting = server->network();
    // Without the test CA file the loopback certificate has no trust anchor. The handshake then
    // fails as a network error before any request reaches the server.
    untrusting.caFile.clear();
    UpdateConnection stranger(untrusting);
    EXPECT_EQ(test::syncErrorOf([&] { stranger.fetchFeed(current); }).kind(), SyncError::Kind::network);
    EXPECT_TRUE(server->requests().empty());
}

// Where a redirect from the update server may lead: only https on the same host without an explicit port.
struct RedirectCase {
    std::string location;
    bool followed;
};
// A scheme-relative //host location counts as another host. An explicit :443 is refused even
// though it is https's default port.
const RedirectCase redirectCases[] = {
    {"/elsewhere/on/the/server", true},
    {"https://updates.qorvanti.com/elsewhere/on/the/server", true},
    {"https://UPDATES.QORVANTI.COM/elsewhere/on/the/server", true},
    {"https://elsewhere.example/elsewhere/on/the/server", false},
    {"http://updates.qorvanti.com/elsewhere/on/the/server", false},
    {"https://updates.qorvanti.com:443/elsewhere/on/the/server", false},
    {"//elsewhere.example/elsewhere/on/the/server", false},
};

TEST_F(UpdateConnectionTest, TheFeedFollowsRedirectsOnlyToTheUpdateServer) {
    auto release = server->makeRelease("2.0");
    for (const auto& [location, followed] : redirectCases) {
        SCOPED_TRACE(location);
        server->reset();
        server->answer("/api/update", LoopbackHTTPServer::response(302, "moved", {{"Location", location}}));
        // The target path is served on both hosts, so a wrongly followed redirect would succeed
        // visibly; requestsTo(otherHost) must then stay zero.
        for (auto host : {UpdateServerStandIn::allowedHost(), UpdateServerStandIn::otherHost})
            server->answer("/elsewhere/on/the/server", LoopbackHTTPServer::response(200, release.feedJSON()), host);
        auto answer = connection->fetchFeed(current);
        // A refused redirect comes back as is: status 302 with its own body.
        EXPECT_EQ(answer.status, followed ? 200 : 302);
        EXPECT_EQ(toString(answer.body), followed ? release.feedJSON() : "moved");
        EXPECT_EQ(server->requestsTo(UpdateServerStandIn::otherHost), 0u);
        // Following the redirect costs exactly one more request.
        EXPECT_EQ(server->requests().size(), followed ? 2u : 1u);
    }
}

TEST_F(UpdateConnectionTest, TheDownloadFollowsRedirectsOnlyToTheUpdateServer) {
    auto release = server->makeRelease("2.0");
    const UpdateOffer offer = offerFor(release);
    for (const auto& [location, followed] : redirectCases) {
        SCOPED_TRACE(location);
        server->reset();
        server->answer(release.path(), LoopbackHTTPServer::response(307, "moved", {{"Location", location}}));
        for (auto host : {UpdateServerStandIn::allowedHost(), UpdateServerStandIn::otherHost})
            server->answer("/elsewhere/on/the/server", LoopbackHTTPServer::response(200, toString(release.archive)),
                           host);
        fs::path file = download(offer);
        // A redirect not followed is the answer itself, saved like an archive; verification then refuses it.
        EXPECT_EQ(test::readBytes(file), followed ? release.archive : toBytes("moved"));
        EXPECT_EQ(server->requestsTo(UpdateServerStandIn::otherHost), 0u);
        // Removed so the next case checks only its own file.
        fs::remove(file);
    }
}

TEST_F(UpdateConnectionTest, ARedirectLoopEndsAsANetworkError) {
    auto release = server->makeRelease("2.0");
    // The location points back at the same path, so the redirects never end.
    server->answer(release.path(), LoopbackHTTPServer::response(302, "", {{"Location", release.path()}}));
    EXPECT_EQ(test::syncErrorOf([&] { download(offerFor(release)); }), SyncError::network("too many redirects"));
    // The first request plus maximumRedirects followed ones: with a limit of N, the server sees N
    // + 1 requests before the error.
    EXPECT_EQ(server->requests().size(), size_t(UpdateConnection::maximumRedirects + 1));
    EXPECT_TRUE(filesInCache().empty());
}

TEST_F(UpdateConnectionTest, TheArchiveArrivesInAPrivateFileWithProgress) {
    auto release = server->makeRelease("2.0", 200000);
    server->serveArchive(release);
    fs::path file = download(offerFor(release));
    EXPECT_EQ(test::readBytes(file), release.archive);
    EXPECT_EQ(file.parent_path(), cache.path());
    EXPECT_TRUE(file.filename().string().starts_with("drovane-update-")) << file;
    // 0600 means the owner alone may read and write.
    EXPECT_EQ(test::modeOf(file), 0600u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(release.size, release.size));
    // The last report shows the whole archive against its declared size, and received counts
    // strictly rise, so no report repeats a count.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_LT(reports[i - 1].first, reports[i].first);
    EXPECT_EQ(server->requests().at(0).header("user-agent"), "Drovane/1.0");
}

TEST_F(UpdateConnectionTest, AnArchiveOfUndeclaredLengthReportsProgressWithoutAnExpectedSize) {
    auto release = server->makeRelease("2.0");
    // No Content-Length is sent, so the connection cannot know the expected size.
    server->answer(release.path(), "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + toString(release.archive));
    fs::path file = download(offerFor(release));
    EXPECT_EQ(test::readBytes(file), release.archive);
    ASSERT_FALSE(reports.empty());
    // -1 marks an expected size that is unknown.
    EXPECT_EQ(reports.back(), std::make_pair(release.size, int64_t(-1)));
}

// The body may be as large as the offer says and not a byte more: the download stops once it is exceeded (or
// declared to be), long before the server has sent all it wanted to.
TEST_F(UpdateConnectionTest, ABodyLargerThanOfferedStopsTheDownloadAtOnceAndLeavesNoFile) {
    auto release = server->makeRelease("2.0");
    const UpdateOffer offer = offerFor(release);
    // 16 MiB, far beyond the offered archive size.
    const size_t flood = 16u << 20;
    const std::pair<std::string, std::string> answers[] = {
        {"no length, endless", unmeasuredAnswer(flood)},
        {"declared length", LoopbackHTTPServer::response(200, std::string(flood, 'x'))},
        {"one byte too many", unmeasuredAnswer(release.archive.size() + 1)},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        server->reset();
        server->answer(release.path(), answer);
        // Excess size is reported with the same error as a failed signature check.
        test::expectError(UpdateError::badSignature(), [&] { download(offer); });
        EXPECT_TRUE(filesInCache().empty());
        // Waits until the server has finished answering, so answerBytesSent below is final.
        ASSERT_TRUE(server->waitForAnswers());
        auto requests = server->requests();
        ASSERT_EQ(requests.size(), 1u);
        // Only the two flood answers are larger than flood, so only they show that sending was cut
        // short; the one-byte-over answer is small enough to be sent whole.
        if (answer.size() > flood) {
            EXPECT_LT(requests[0].answerBytesSent, flood);
        }
    }
    // No progress report ever passes the offered size, even while the excess is arriving.
    for (const auto& [received, expected] : reports) EXPECT_LE(received, release.size);

    server->answer(release.path(), unmeasuredAnswer(release.archive.size()));
    // A body of undeclared length exactly as large as offered is still accepted, so the limit is
    // inclusive.
    EXPECT_EQ(fs::file_size(download(offer)), release.archive.size());
}

TEST_F(UpdateConnectionTest, AnOfferBeyondTheUpdateServerIsNeverRequested) {
    auto release = server->makeRelease("2.0");
    for (std::string url : {"https://elsewhere.example/download/Drovane-2.0.tar.xz",
                            "http://updates.qorvanti.com/download/Drovane-2.0.tar.xz"}) {
        UpdateOffer offer = offerFor(release);
        // The URL is changed after parsing, so the refusal shows that download checks the URL
        // itself rather than relying on the feed.
        offer.dmgURL = url;
        test::expectError(UpdateError::untrustedURL(), [&] { download(offer); });
    }
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(filesInCache().empty());
}

TEST_F(UpdateConnectionTest, FailuresOfTheTransferAndCancellationLeaveNoFile) {
    auto release = server->makeRelease("2.0");
    const UpdateOffer offer = offerFor(release);
    // The server hangs up after part of the declared body.
    server->answer(release.path(),
                   "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n" + std::string(100, 'x'));
    // A body shorter than its declared length is a network error, and the partial file is removed.
    EXPECT_EQ(test::syncErrorOf([&] { download(offer); }).kind(), SyncError::Kind::network);
    EXPECT_TRUE(filesInCache().empty());

    server->serveArchive(release);
    std::stop_source stop;
    // The stop is requested before download starts, so the download must end as cancelled without
    // leaving a file.
    stop.request_stop();
    EXPECT_EQ(test::errorKindOf([&] { download(offer, stop.get_token()); }), VaultError::Kind::cancelled);
    EXPECT_TRUE(filesInCache().empty());
}

}  // namespace
}  // namespace drovane
