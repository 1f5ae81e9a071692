// Journey: an update. The installed Drovane 1.0 learns from its update feed (a stand-in server on 127.0.0.1 under
// the real server's name) that a signed 1.1 is out; the person clicks the update button in the sidebar's footer to
// download it, which the program verifies, and clicks it again to restart: the program quits, the new version takes
// its folder's place and starts, and reports 1.1.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "Support/EnvironmentGuard.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Support/UpdateServerStandIn.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

void setVersion(const fs::path& installFolder, const std::string& version) {
    writeBytes(installFolder / "share" / "drovane" / "bundle.json",
               toBytes(R"({"identifier": "com.qorvanti.drovane", "version": ")" + version + "\"}\n"));
}

QString storedText(const DrovaneCopy& copy, const QString& key) {
    QFile file(QString::fromStdString(copy.defaultsFile()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(key).toString();
}

// The update button sits left of the settings button at the bottom of the sidebar, whose width is fixed.
constexpr int updateButtonX = 232;
constexpr int updateButtonFromBottom = 32;

TEST(UpdateJourney, ASignedNewerVersionIsDownloadedInstalledAndRuns) {
    TempDir dir;
    // Drovane 1.0, installed; its program is this build's drovane with the journey's update settings.
    const fs::path installed = installFolderIn(dir / "ada");
    ASSERT_FALSE(installDrovane(installed).empty());
    fs::copy_file(DROVANE_JOURNEY_PROGRAM, installed / "bin" / "drovane", fs::copy_options::overwrite_existing);
    ASSERT_EQ(runProgram({DROVANE_STRIP, (installed / "bin" / "drovane").string()}).exitStatus, 0);
    setVersion(installed, "1.0");

    // 1.1: the same programs with the next version, packed by the release script; the stand-in signs and offers it.
    const fs::path next = dir / "build-1.1" / "Drovane";
    fs::create_directories(next.parent_path());
    fs::copy(installed, next, fs::copy_options::recursive);
    setVersion(next, "1.1");
    const fs::path key = dir / "release-key.pem";
    ASSERT_EQ(runProgram({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key.string()}).exitStatus, 0);
    {
        EnvironmentGuard fastest;
        fastest.set("XZ_OPT", "-0");
        const ProgramResult made = runProgram({DROVANE_MAKE_RELEASE, "--key", key.string(), "--prefix", next.string(),
                                               "--out", (dir / "release").string()});
        ASSERT_EQ(made.exitStatus, 0) << made.output;
    }
    UpdateServerStandIn server;
    const auto release = server.makeRelease("1.1", readBytes(dir / "release" / "Drovane-1.1.tar.xz"));
    server.serveFeed(release);
    server.serveArchive(release);

    DrovaneCopy drovane(installed / "bin" / "drovane", dir / "ada");
    const HTTPSession::Options network = server.network();
    // The server's certificate, in the person's keeping.
    const fs::path certificate = dir / "ada" / "update-server.crt";
    fs::copy_file(network.caFile, certificate);
    drovane.setEnvironment("DROVANE_JOURNEY_UPDATE_KEY", QString::fromStdString(server.publicKey()));
    drovane.setEnvironment("DROVANE_JOURNEY_UPDATE_CA", QString::fromStdString(certificate.string()));
    QStringList connectTo;
    for (const std::string& entry : network.connectTo) connectTo << QString::fromStdString(entry);
    drovane.setEnvironment("DROVANE_JOURNEY_UPDATE_CONNECT_TO", connectTo.join(' '));
    ASSERT_TRUE(drovane.start());
    ASSERT_TRUE(createVault(drovane, masterPassword));

    // The first automatic check comes a few seconds after the start and finds 1.1.
    ASSERT_TRUE(drovane.waitFor("update: available 1.1")) << drovane.log().toStdString();
    // The button shows (and grows in) once the program knows: each click waits until the window holds still.
    QString window = mainWindowInFront(drovane);
    ASSERT_FALSE(window.isEmpty()) << drovane.log().toStdString();
    milestone("update-available");
    ASSERT_TRUE(click(window, updateButtonX, windowSize(window).height - updateButtonFromBottom));
    ASSERT_TRUE(drovane.waitFor("update: ready 1.1")) << drovane.log().toStdString();
    window = mainWindowInFront(drovane);
    ASSERT_FALSE(window.isEmpty()) << drovane.log().toStdString();
    milestone("update-ready");

    // Restarting: the program ends, and 1.1 starts from the same folder.
    ASSERT_TRUE(click(window, updateButtonX, windowSize(window).height - updateButtonFromBottom));
    EXPECT_TRUE(drovane.waitFor("update: installing")) << drovane.log().toStdString();
    ASSERT_TRUE(drovane.waitForExit(60000)) << drovane.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return storedText(drovane, "lastRunVersion") == "1.1"; }, 60000))
        << "the relaunched program reports " << storedText(drovane, "lastRunVersion").toStdString();
    QString relaunched;
    ASSERT_TRUE(waitUntil([&] { return !(relaunched = visibleWindows("^Drovane$").value(0)).isEmpty(); }, 60000));
    EXPECT_EQ(readText(installed / "share" / "drovane" / "bundle.json").find("1.1") != std::string::npos, true);
    milestone("update-restarted");

    // The new version is the person's program now: Ctrl+Q ends it.
    ASSERT_TRUE(activate(relaunched));
    ASSERT_TRUE(settle(relaunched));
    ASSERT_TRUE(press({"ctrl+q"}));
    EXPECT_TRUE(waitUntil([] { return visibleWindows("^Drovane$").isEmpty(); }, 30000));
}

}  // namespace
}  // namespace drovane::test
