/*
 * Tests BrowserConnections, the model behind the Browsers page. For each installed browser it
 * reads a ManifestState from that browser's native-messaging manifest and gives a status text for
 * each state. It also keeps a message from the last install and a bridge state taken from a
 * callback. refresh re-reads the manifests, install and remove change them, and reports from
 * ServedBrowsers turn an installed browser into connected. Every change emits changed. BrowserHome
 * supplies the temporary home, which browsers count as installed, and this copy's host.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "AppIdentity.h"
#include "Bridge/BridgeServer.h"
#include "Bridge/ServedBrowsers.h"
#include "Browser/UnixSocket.h"
#include "BrowserHome.h"

namespace fs = std::filesystem;

namespace drovane {
namespace {

using test::BrowserHome;
using Browser = BrowserConnections::Browser;
using State = BrowserConnections::ManifestState;

// home is declared first, so its environment and host files exist before connections is built from
// home.installation().
class BrowserConnectionsTest : public testing::Test {
  protected:
    BrowserHome home;
    bool serverRuns = false;
    // The bridge callback reads serverRuns each time it is asked.
    BrowserConnections connections{home.installation(), [this] { return serverRuns; }};
};

TEST_F(BrowserConnectionsTest, ListsOnlyInstalledBrowsersInOrder) {
    // Only browsers in home.installed are listed, in a fixed order; chrome is left out.
    EXPECT_EQ(connections.browsers(), (std::vector<Browser>{Browser::chromium, Browser::firefox}));
    home.installed.clear();
    EXPECT_TRUE(connections.browsers().empty());
    // Chrome has a manifest but is not installed, so it is not read and stays missing.
    NativeMessagingInstaller::install(Browser::chrome, home.otherHost);
    connections.refresh();
    EXPECT_EQ(connections.state(Browser::chrome), State::missing);  // not installed: not looked at
}

TEST_F(BrowserConnectionsTest, InstallConnectsAndRemoveDisconnects) {
    connections.refresh();
    EXPECT_EQ(connections.state(Browser::chromium), State::missing);
    EXPECT_EQ(BrowserConnections::statusText(State::missing), QStringLiteral("Not connected"));

    // install writes a manifest that names home.host, this copy's host.
    connections.install(Browser::chromium);
    EXPECT_EQ(connections.state(Browser::chromium), State::installed);
    EXPECT_EQ(BrowserHome::manifestHost(Browser::chromium), home.host.string());
    EXPECT_EQ(BrowserConnections::statusText(State::installed), QStringLiteral("Installed, not connected yet"));
    EXPECT_EQ(connections.state(Browser::firefox), State::missing);

    // Set just before remove, to show that remove leaves the message as it was.
    connections.setMessage(QStringLiteral("Path copied."));
    connections.remove(Browser::chromium);
    EXPECT_EQ(connections.state(Browser::chromium), State::missing);
    EXPECT_FALSE(fs::exists(NativeMessagingInstaller::manifestPath(Browser::chromium)));
    EXPECT_EQ(connections.message(), QStringLiteral("Path copied."));  // a removal says nothing
}

TEST_F(BrowserConnectionsTest, AManifestOfAnotherCopyReadsSoAndReinstallRepairsIt) {
    // The manifest names the other copy's host, which exists but is not this copy's, so the state
    // is stale.
    NativeMessagingInstaller::install(Browser::firefox, home.otherHost);
    connections.refresh();
    EXPECT_EQ(connections.state(Browser::firefox), State::stale);
    EXPECT_EQ(BrowserConnections::statusText(State::stale), QStringLiteral("Points at another copy of the app"));

    // install overwrites the stale manifest with one naming this copy's host.
    connections.install(Browser::firefox);  // Reinstall
    EXPECT_EQ(connections.state(Browser::firefox), State::installed);
    EXPECT_EQ(BrowserHome::manifestHost(Browser::firefox), home.host.string());
}

TEST_F(BrowserConnectionsTest, AFailedInstallSaysWhyUntilOneSucceeds) {
    // A file where the browser's configuration folder belongs: its manifest folder cannot be made.
    const fs::path blocker = NativeMessagingInstaller::manifestDirectory(Browser::chromium).parent_path();
    // The parent must exist to put a plain file where the configuration folder belongs.
    fs::create_directories(blocker.parent_path());
    // The temporary stream writes the file and closes it at the end of the statement.
    std::ofstream(blocker) << "not a folder";
    connections.install(Browser::chromium);
    // A failed install leaves a non-empty message and no manifest.
    ASSERT_TRUE(connections.message().has_value());
    EXPECT_FALSE(connections.message()->isEmpty());
    EXPECT_EQ(connections.state(Browser::chromium), State::missing);

    fs::remove(blocker);
    connections.install(Browser::chromium);
    // A successful install clears the earlier message.
    EXPECT_FALSE(connections.message().has_value());
    EXPECT_EQ(connections.state(Browser::chromium), State::installed);
}

// Installed only when the manifest names a host that is there to start; otherwise the row says what is wrong.
TEST_F(BrowserConnectionsTest, AManifestWhoseHostCannotRunOrThatCannotBeReadIsNotConnected) {
    struct Case {
        std::string content;  // of the Chromium manifest
        State state;
        QString text;
    };
    // A host inside a folder that does not exist.
    const std::string missingHost = (home.host.parent_path() / "gone/drovane-host").string();
    // A folder path exists but cannot run, so it reads as hostMissing like a missing file. "[]" is
    // JSON but not an object, and a non-text path is unreadable.
    const Case cases[] = {
        {nlohmann::json{{"path", home.host.string()}}.dump(), State::installed,
         QStringLiteral("Installed, not connected yet")},
        {nlohmann::json{{"path", missingHost}}.dump(), State::hostMissing,
         QStringLiteral("Not connected: the drovane-host it names is missing or cannot run")},
        {nlohmann::json{{"path", home.host.parent_path().string()}}.dump(), State::hostMissing,
         QStringLiteral("Not connected: the drovane-host it names is missing or cannot run")},
        {"[]", State::unreadable, QStringLiteral("Not connected: its manifest cannot be read")},
        {R"({"path": 7})", State::unreadable, QStringLiteral("Not connected: its manifest cannot be read")},
    };
    const fs::path manifest = NativeMessagingInstaller::manifestPath(Browser::chromium);
    // Created by hand, since no install has made the manifest folder yet.
    fs::create_directories(manifest.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // Each case truncates and rewrites the manifest before refresh reads it.
        std::ofstream(manifest) << c.content;
        connections.refresh();
        EXPECT_EQ(connections.state(Browser::chromium), c.state);
        EXPECT_EQ(BrowserConnections::statusText(c.state), c.text);
    }
}

// A program without drovane-host beside it (a build that lacks it) connects nothing and says why.
TEST_F(BrowserConnectionsTest, InstallWithoutTheHostSaysItIsMissing) {
    // Without the host file, install refuses, names the missing path and writes no manifest.
    fs::remove(home.host);
    connections.install(Browser::firefox);
    EXPECT_EQ(connections.message(), QStringLiteral("drovane-host is missing: ") + QString::fromStdString(home.host));
    EXPECT_EQ(connections.state(Browser::firefox), State::missing);
    EXPECT_FALSE(fs::exists(NativeMessagingInstaller::manifestPath(Browser::firefox)));
}

// A manifest in place says only that the browser may start the host: "Connected" once the bridge has served a host
// that browser started, since this program started, and at once.
TEST_F(BrowserConnectionsTest, ConnectedOnlyOnceTheBridgeHasServedTheBrowser) {
    // The third argument feeds served-browser reports to this model. The bridge always reads as
    // running here.
    ServedBrowsers served;
    BrowserConnections followsBridge(
        home.installation(), [] { return true; }, &served);
    followsBridge.install(Browser::chromium);
    followsBridge.install(Browser::firefox);
    NativeMessagingInstaller::install(Browser::chrome, home.otherHost);
    // Chrome counts as installed but its manifest names the other copy.
    home.installed.insert(Browser::chrome);
    followsBridge.refresh();
    int changed = 0;
    // Connected after the refresh, so only the reports below are counted.
    QObject::connect(&followsBridge, &BrowserConnections::changed, [&changed] { ++changed; });

    served.add("/usr/bin/python3");  // no browser: nothing changes
    EXPECT_EQ(changed, 0);
    // Each browser executable served gives one change, 2 in all. Chrome's host is served, but
    // Chrome stays stale because its manifest is not this copy's.
    served.add("/usr/lib/chromium/chromium");
    served.add("/opt/google/chrome/chrome");
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(followsBridge.state(Browser::chromium), State::connected);
    EXPECT_EQ(BrowserConnections::statusText(State::connected), QStringLiteral("Connected"));
    EXPECT_EQ(followsBridge.state(Browser::firefox), State::installed) << "another browser's host was served";
    EXPECT_EQ(followsBridge.state(Browser::chrome), State::stale) << "its manifest names another copy's host";

    // ServedBrowsers remembers Chromium, so a remove and a fresh install go straight back to
    // connected.
    followsBridge.remove(Browser::chromium);
    EXPECT_EQ(followsBridge.state(Browser::chromium), State::missing);
    followsBridge.install(Browser::chromium);
    EXPECT_EQ(followsBridge.state(Browser::chromium), State::connected) << "served since the program started";
}

// Four calls, four announcements. The last shows that setMessage announces even when it clears a
// message the successful install had already cleared.
TEST_F(BrowserConnectionsTest, EveryChangeIsAnnounced) {
    int changed = 0;
    QObject::connect(&connections, &BrowserConnections::changed, [&changed] { ++changed; });
    connections.refresh();
    connections.install(Browser::chromium);
    connections.remove(Browser::chromium);
    connections.setMessage(std::nullopt);
    EXPECT_EQ(changed, 4);
}

// The bridge listens while this program's server runs; the socket file a crashed program leaves behind says nothing.
TEST_F(BrowserConnectionsTest, BridgeStateFollowsTheRunningServerNotTheSocketFile) {
    // Under the test's temporary XDG folders, so a real bridge socket is untouched.
    const fs::path socket = AppIdentity::bridgeSocketURL();
    std::unique_ptr<BridgeServer> server;
    // Bridge state comes from whether the server object exists, not from the socket file.
    BrowserConnections followsServer(home.installation(), [&server] { return server != nullptr; });
    EXPECT_EQ(followsServer.bridgeState(), BrowserConnections::BridgeState::notRunning);

    // Building the server makes it listen on the socket; its request handler ignores every
    // request.
    server =
        std::make_unique<BridgeServer>(socket, std::make_shared<BridgePeerCheck>(BridgePeerCheck::forThisProgram()),
                                       [](BridgeRequest, BridgeServer::Reply) {});
    EXPECT_EQ(followsServer.bridgeState(), BrowserConnections::BridgeState::listening);
    EXPECT_EQ(BrowserConnections::bridgeText(followsServer.bridgeState()), QStringLiteral("Bridge listening"));

    // As after a crash: the socket file stays with nobody listening on it (a clean stop would remove it).
    server.reset();
    ::close(UnixSocket::listen(socket.string(), 1));
    // The file is there, yet nothing of this program serves it, so the bridge reads as not
    // running.
    ASSERT_TRUE(fs::exists(socket));
    EXPECT_EQ(followsServer.bridgeState(), BrowserConnections::BridgeState::notRunning);
    EXPECT_EQ(BrowserConnections::bridgeText(followsServer.bridgeState()), QStringLiteral("Bridge not running"));
}

}  // namespace
}  // namespace drovane
