// The update manager's downloads: the walk to a verified, kept archive, and every way an archive is refused.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Support/FileContents.h"
#include "Support/LoopbackHTTPServer.h"
#include "Update/UpdateFeed.h"
#include "Update/UpdateFiles.h"
#include "UpdateRig.h"

namespace drovane {
namespace {

using Kind = UpdateState::Kind;
using test::LoopbackHTTPServer;
using test::UpdateRig;
using Release = test::UpdateServerStandIn::Release;
namespace fs = std::filesystem;

// The message expected, as a prefix, from every refused archive except the transfer cut short,
// which reports a network error instead.
const QString signatureText = QStringLiteral("The download failed its signature check and was discarded.");

// The rig supplies the server, manager, background executor, fake time, recorded states and cache
// helpers used by every test here.
class UpdateDownloadTest : public ::testing::Test, public UpdateRig {
  protected:
    // The path a verified archive of `version` is kept under in the cache; `version` must parse,
    // since the parse result is dereferenced.
    fs::path keptFile(const char* version) const {
        return UpdateFiles::keptFolder(cacheFolder()) / UpdateFiles::keptName(*AppVersion::parse(version));
    }
};

TEST_F(UpdateDownloadTest, AnOfferWalksFromCheckingToAVerifiedKeptArchive) {
    const Release release = server.makeRelease("2.0", 300000);
    server.serveFeed(release);
    server.serveArchive(release);
    // Starting only schedules the first check; the fake clock must pass firstCheckDelay and the
    // background work must run before the feed is read.
    manager->start();
    time.advance(UpdateManager::firstCheckDelay);
    runBackground();
    // The offer is taken from the available state so the expected walk can be built from the same
    // value.
    const UpdateOffer offer = *manager->state().offer();
    manager->download();
    // The priority is read before the work runs, because running it leaves nothing queued to ask
    // about.
    ASSERT_EQ(background.nextPriority(), WorkPriority::userInitiated);
    runBackground();

    // Progress is reported at 0 when the transfer starts and at 1 when every byte has arrived, and
    // both come before ready.
    const std::vector<UpdateState> walk = {
        UpdateState::checking(),
        UpdateState::available(offer),
        UpdateState::downloading(offer, 0),
        UpdateState::downloading(offer, 1),
        UpdateState::ready(offer, keptFile("2.0")),
    };
    EXPECT_EQ(states, walk);
    EXPECT_EQ(test::readBytes(keptFile("2.0")), release.archive);
    // The kept folder is readable and writable by its owner alone.
    EXPECT_EQ(test::modeOf(keptFile("2.0").parent_path()), 0700u);
    // Only the verified archive is left; no partial download file remains beside it.
    EXPECT_EQ(cachedFiles(), std::vector{keptFile("2.0")});
    EXPECT_EQ(manager->verifiedDigest(), release.sha256);
}

TEST_F(UpdateDownloadTest, ProgressWithoutADeclaredLengthIsMeasuredAgainstTheLargestOffer) {
    const Release release = server.makeRelease("2.0", 100000);
    offer(release);
    // The answer carries no Content-Length, so the manager cannot know how many bytes to expect.
    server.answer(release.path(), "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + toString(release.archive));
    manager->download();
    // One step of work and one event pass deliver the progress report without finishing the
    // download.
    background.runWork();
    QCoreApplication::processEvents();
    ASSERT_TRUE(manager->state().is(Kind::downloading));
    // With no declared length the denominator is the largest size a feed may offer: all 100000
    // bytes received gives 100000 / maxDownloadBytes.
    EXPECT_DOUBLE_EQ(manager->state().progress(), 100000.0 / UpdateFeed::maxDownloadBytes);
    runBackground();
    EXPECT_TRUE(manager->state().is(Kind::ready));
}

// Each archive that is not exactly the signed one offered ends in failed, and no file of it is left.
TEST_F(UpdateDownloadTest, EveryWrongArchiveEndsFailedWithNoFileLeft) {
    const Release good = server.makeRelease("2.0");
    Bytes changed = good.archive;
    // Flipping the low bit of byte 100 keeps the length but breaks the signature, so the archive
    // must be longer than 100 bytes.
    changed[100] ^= 0x01;
    // The same archive signed by a freshly made key, which does not match the server's public key
    // the manager trusts.
    const Release otherKey = [&] {
        Release release = good;
        release.signature = test::SigningKey::generate().signBase64(good.archive);
        return release;
    }();
    const Release shortOffer = [&] {
        Release release = good;
        release.size -= 1;  // the archive is one byte longer than offered
        return release;
    }();
    // Offers one byte more than the archive holds, so the archive received falls one byte short.
    const Release longOffer = [&] {
        Release release = good;
        release.size += 1;
        return release;
    }();
    struct Case {
        const char* name;
        Release offered;
        std::string answer;
        QString failure;
    };
    const std::string archive = toString(good.archive);
    // The endless body is 4 MiB (4u << 20 = 4194304 bytes) of 'x' with no length; the cut transfer
    // promises 4096 bytes, sends 10 and closes.
    const Case cases[] = {
        {"a changed byte", good, LoopbackHTTPServer::response(200, toString(changed)), signatureText},
        {"one byte short of the size", longOffer, LoopbackHTTPServer::response(200, archive), signatureText},
        {"signed with another key", otherKey, LoopbackHTTPServer::response(200, archive), signatureText},
        {"larger than offered", shortOffer, LoopbackHTTPServer::response(200, archive), signatureText},
        {"an endless body", good, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(4u << 20, 'x'),
         signatureText},
        {"a redirect elsewhere", good,
         LoopbackHTTPServer::response(302, "moved", {{"Location", "https://elsewhere.example" + good.path()}}),
         signatureText},
        {"a transfer cut short", good,
         "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n" + archive.substr(0, 10),
         QStringLiteral("Network error: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager and a reset server for each case keep the states, files and request
        // counts of one case out of the next.
        makeManager("1.0", server.publicKey());
        server.reset();
        offer(c.offered);
        server.answer(good.path(), c.answer);
        // Were the redirect followed, the good archive would be found there.
        server.answer(good.path(), LoopbackHTTPServer::response(200, archive), test::UpdateServerStandIn::otherHost);
        manager->download();
        runBackground();
        ASSERT_TRUE(manager->state().is(Kind::failed)) << testing::PrintToString(manager->state());
        EXPECT_TRUE(manager->state().message().startsWith(c.failure)) << manager->state().message().toStdString();
        // Whatever the reason for the refusal, the cache holds no file of the refused archive.
        EXPECT_EQ(cachedFiles(), std::vector<fs::path>{});
        EXPECT_EQ(manager->verifiedDigest(), std::nullopt);
        // A redirect is never followed, so the other host is never asked for anything.
        EXPECT_EQ(server.requestsTo(test::UpdateServerStandIn::otherHost), 0u);
    }
}

TEST_F(UpdateDownloadTest, DownloadDoesNothingUnlessAnUpdateIsOfferedOrFailed) {
    // Download only queues work from available or failed; each call below checks the queue to show
    // that it did nothing.
    manager->download();  // idle
    EXPECT_EQ(background.waiting(), 0u);
    const Release release = server.makeRelease("2.0");
    server.serveFeed(release);
    server.serveArchive(release);
    manager->check(true);
    manager->download();  // checking
    // The one waiting item is the check itself; downloading while checking adds nothing.
    EXPECT_EQ(background.waiting(), 1u);
    runBackground();
    manager->download();
    // The first call queues the download and the second is ignored, leaving one item.
    manager->download();  // a second click while downloading
    EXPECT_EQ(background.waiting(), 1u);
    runBackground();
    ASSERT_TRUE(manager->state().is(Kind::ready));
    manager->download();  // ready
    EXPECT_EQ(background.waiting(), 0u);
    // One request for the feed and one for the archive: no call above caused a second download.
    EXPECT_EQ(server.requests().size(), 2u);
}

// The kept archive outlives the program; the next launch starts idle and finds the offer again through the feed.
// Keeping a newer archive removes the earlier one.
TEST_F(UpdateDownloadTest, TheKeptArchiveStaysAcrossLaunchesUntilTheNextReplacesIt) {
    for (const char* version : {"2.0", "2.1"}) {
        SCOPED_TRACE(version);
        // Each turn makes a new manager, as a new launch would, while the cache folder stays from
        // the turn before.
        makeManager("1.0", server.publicKey());
        EXPECT_EQ(manager->state(), UpdateState::idle());
        const Release release = server.makeRelease(version);
        offer(release);
        server.serveArchive(release);
        manager->download();
        runBackground();
        ASSERT_TRUE(manager->state().is(Kind::ready));
        // In the second turn only the 2.1 archive is kept, so the 2.0 file has been removed.
        EXPECT_EQ(cachedFiles(), std::vector{keptFile(version)});
    }
}

TEST_F(UpdateDownloadTest, ClosingTheProgramMidDownloadLeavesNoFile) {
    const Release release = server.makeRelease("2.0");
    offer(release);
    server.serveArchive(release);
    manager->download();
    // The manager is destroyed while its download is still queued; the queued work then runs
    // without it.
    manager.reset();
    background.runAll();
    EXPECT_EQ(cachedFiles(), std::vector<fs::path>{});
}

TEST_F(UpdateDownloadTest, ADownloadLeftByAnEarlierRunIsClearedByTheNext) {
    const Release release = server.makeRelease("2.0");
    // A download file made the way a download makes one, standing for what an earlier run left
    // behind.
    auto leftover = UpdateFiles::createDownloadFile(cacheFolder());
    offer(release);
    server.serveArchive(release);
    manager->download();
    runBackground();
    EXPECT_FALSE(fs::exists(leftover.path));
    EXPECT_EQ(cachedFiles(), std::vector{keptFile("2.0")});
}

}  // namespace
}  // namespace drovane
