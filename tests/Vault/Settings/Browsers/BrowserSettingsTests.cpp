/*
 * Tests the Browsers settings page with every outside service injected. The services are
 * BrowserHome's installation, a bridge check tied to the fixture's server, a ServedBrowsers, the
 * extension folder, and an openFolder stub that records paths and returns fileManagerWorks. Each
 * page is shown off screen. Tests click its buttons with QTest and check each row's status text
 * and colour, which buttons are visible, the message line and the bridge line. They render
 * screenshots in light and dark appearance.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <fstream>
#include <memory>

#include "AppIdentity.h"
#include "AppTest.h"
#include "Bridge/BridgeServer.h"
#include "Bridge/ServedBrowsers.h"
#include "Browser/UnixSocket.h"
#include "BrowserHome.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Settings/BrowserRow.h"
#include "UI/Settings/BrowserSettings.h"
#include "UI/Settings/ExtensionFolderRow.h"
#include "UI/Settings/StatusLine.h"
#include "UI/Theme/Theme.h"

namespace fs = std::filesystem;

namespace drovane {
namespace {

using test::BrowserHome;
using Browser = BrowserConnections::Browser;

class BrowserSettingsTest : public testing::Test {
  protected:
    // The lambdas read fixture fields when called, so later changes to server, extension or
    // fileManagerWorks reach the page. servedBrowsers is the pointer held at this moment, so a
    // replaced ServedBrowsers needs a new page.
    std::unique_ptr<BrowserSettings> makePage() {
        auto page = std::make_unique<BrowserSettings>(
            BrowserSettings::Services{.installation = home.installation(),
                                      .bridgeRunning = [this] { return server != nullptr; },
                                      .servedBrowsers = served.get(),
                                      .extensionFolder = [this] { return extension; },
                                      .openFolder =
                                          [this](const fs::path& path) {
                                              opened.push_back(path);
                                              return fileManagerWorks;
                                          }});
        // Lets show() lay out and make child widgets visible without putting a window on screen.
        // processEvents then settles the layout before the checks.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        QApplication::processEvents();
        return page;
    }

    void startServer() {
        server = std::make_unique<BridgeServer>(AppIdentity::bridgeSocketURL(),
                                                std::make_shared<BridgePeerCheck>(BridgePeerCheck::forThisProgram()),
                                                [](BridgeRequest, BridgeServer::Reply) {});
    }

    // Visibility relative to the page's window, so a row or button counts as shown only if no
    // widget between it and the page is hidden.
    static bool shown(const QWidget* widget) { return widget->isVisibleTo(widget->window()); }

    // The content's minimum height fits the page height, so no part of the page must be cut off.
    static void expectContentFits(const BrowserSettings& page) {
        EXPECT_LE(page.layout()->minimumSize().height(), page.pageHeight());
    }

    // Declared first, so the temporary home is in place before extension reads supportDirectory
    // and before any server makes its socket.
    BrowserHome home;
    // Held in a unique_ptr, so a test can swap in an empty one before making a page.
    std::unique_ptr<ServedBrowsers> served = std::make_unique<ServedBrowsers>();
    std::unique_ptr<BridgeServer> server;
    // Empty stands for a build without extension files.
    std::optional<fs::path> extension = AppIdentity::supportDirectory() / "extension";
    bool fileManagerWorks = true;
    std::vector<fs::path> opened;
};

TEST_F(BrowserSettingsTest, AManifestOfAnotherCopyIsRepairedByReinstall) {
    NativeMessagingInstaller::install(Browser::firefox, home.otherHost);
    auto page = makePage();
    BrowserRow* row = page->row(Browser::firefox);
    EXPECT_EQ(row->status()->text(), QStringLiteral("Points at another copy of the app"));
    // A stale manifest reads in orange and offers Remove and Reinstall instead of Install.
    EXPECT_EQ(row->status()->palette().color(QPalette::WindowText), Theme::orange());
    EXPECT_TRUE(shown(row->removeButton()));
    EXPECT_EQ(row->removeButton()->help(), QStringLiteral("Remove Firefox connection"));
    EXPECT_FALSE(shown(row->installButton()));

    QTest::mouseClick(row->reinstallButton(), Qt::LeftButton);
    EXPECT_EQ(row->status()->text(), QStringLiteral("Installed, not connected yet"));
    EXPECT_EQ(row->status()->palette().color(QPalette::WindowText), Theme::secondary());
    EXPECT_EQ(BrowserHome::manifestHost(Browser::firefox), home.host.string());

    // Firefox's host is served: the row says so while the page is open.
    served->add("/usr/lib/firefox-esr/firefox-esr");
    EXPECT_EQ(row->status()->text(), QStringLiteral("Connected"));
    EXPECT_EQ(row->status()->palette().color(QPalette::WindowText), Theme::green());
}

TEST_F(BrowserSettingsTest, RemoveAndInstallSwitchTheRowsButtons) {
    NativeMessagingInstaller::install(Browser::chromium, home.host);
    auto page = makePage();
    BrowserRow* row = page->row(Browser::chromium);
    EXPECT_EQ(row->status()->text(), QStringLiteral("Installed, not connected yet"));

    QTest::mouseClick(row->removeButton(), Qt::LeftButton);
    EXPECT_EQ(row->status()->text(), QStringLiteral("Not connected"));
    EXPECT_TRUE(shown(row->installButton()));
    EXPECT_FALSE(shown(row->reinstallButton()));

    QTest::mouseClick(row->installButton(), Qt::LeftButton);
    EXPECT_EQ(row->status()->text(), QStringLiteral("Installed, not connected yet"));
    // A successful install leaves the message line hidden.
    EXPECT_FALSE(shown(page->messageText()));
}

TEST_F(BrowserSettingsTest, WithoutBrowsersOnlyTheBridgeIsShown) {
    home.installed.clear();
    auto page = makePage();
    // Every supported browser's row is hidden, not only those once installed.
    for (Browser browser : NativeMessagingInstaller::allBrowsers) EXPECT_FALSE(shown(page->row(browser)));
    EXPECT_TRUE(shown(page->noBrowserText()));
    EXPECT_EQ(page->noBrowserText()->text(), QStringLiteral("No supported browser found (Chromium, Chrome, Firefox)."));
    EXPECT_TRUE(shown(page->bridgeStatus()));
    EXPECT_FALSE(shown(page->messageText()));
}

// A socket file left behind by a program that ended without cleaning up does not make the bridge read as listening.
TEST_F(BrowserSettingsTest, BridgeStatusFollowsTheProgramsOwnServer) {
    // A socket file that nobody listens on, as a crashed server leaves it (a clean stop would remove it).
    startServer();
    // Starting then dropping the server removes its socket file. The next line recreates the file
    // with nobody serving it.
    server.reset();
    ::close(UnixSocket::listen(AppIdentity::bridgeSocketURL().string(), 1));
    ASSERT_TRUE(fs::exists(AppIdentity::bridgeSocketURL()));
    auto page = makePage();
    EXPECT_EQ(page->bridgeStatus()->text(), QStringLiteral("Bridge not running"));
    EXPECT_EQ(page->bridgeStatus()->glyph(), Codicon::error);
    EXPECT_EQ(page->bridgeStatus()->color(), Theme::red());

    startServer();
    // refresh re-reads the bridge callback after the server has started.
    page->refresh();
    EXPECT_EQ(page->bridgeStatus()->text(), QStringLiteral("Bridge listening"));
    EXPECT_EQ(page->bridgeStatus()->glyph(), Codicon::radioTower);
    EXPECT_EQ(page->bridgeStatus()->color(), Theme::green());
}

TEST_F(BrowserSettingsTest, CopyingAPathThenAFailedOpenLeavesTheSecondMessage) {
    // The extension folder exists on disk for the copy and open buttons to act on.
    fs::create_directories(*extension);
    fileManagerWorks = false;
    auto page = makePage();
    // Row 0 is the row for Chromium-family browsers. Both rows point at the same extension folder,
    // as the open below shows.
    ExtensionFolderRow* chromium = page->folderRow(0);
    ASSERT_TRUE(shown(chromium));
    EXPECT_EQ(chromium->titleLabel()->text(), QStringLiteral("Chromium, Chrome"));
    EXPECT_EQ(chromium->path(), *extension);
    // Chromium's folder dialog takes a pasted path with Open; Return there closes it without loading anything.
    EXPECT_TRUE(page->extensionText()->text().contains(
        QStringLiteral("Load unpacked → Ctrl+L, paste the path and click Open.")));

    // Copying puts the path on the clipboard and sets the message.
    QTest::mouseClick(chromium->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(extension->string()));
    EXPECT_EQ(page->messageText()->text(),
              QStringLiteral("Path copied. In the Load unpacked dialog press Ctrl+L, paste it and click Open."));

    // The stub refuses to open, so the copy message is replaced by the failure, which names the
    // folder.
    QTest::mouseClick(page->folderRow(1)->openButton(), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<fs::path>{*extension});
    EXPECT_EQ(page->messageText()->text(),
              QStringLiteral("The file manager could not open ") + QString::fromStdString(extension->string()));
}

TEST_F(BrowserSettingsTest, WithoutExtensionFilesTheSectionSaysSo) {
    // Without extension files, both folder rows are hidden and the text tells how to get the
    // files.
    extension.reset();
    auto page = makePage();
    EXPECT_FALSE(shown(page->folderRow(0)));
    EXPECT_FALSE(shown(page->folderRow(1)));
    EXPECT_EQ(page->extensionText()->text(),
              QStringLiteral("Extension files are not inside this build. Build it again with scripts/build."));
}

// Renders three states in light and dark appearance: a mix of row states, a page before and after
// a browser connects, and an empty page.
TEST_F(BrowserSettingsTest, PagesAreRendered) {
    for (bool dark : {false, true}) {
        test::useAppearance(dark);
        const QString appearance = dark ? "-dark" : "-light";
        {
            // Chromium names this copy's host, Firefox another copy's host, and Chrome a host that
            // has gone, so the page shows three different states.
            home.installed = {Browser::chromium, Browser::chrome, Browser::firefox};
            NativeMessagingInstaller::install(Browser::chromium, home.host);
            NativeMessagingInstaller::install(Browser::firefox, home.otherHost);
            // Chrome's manifest names a host that has gone.
            const fs::path chrome = NativeMessagingInstaller::manifestPath(Browser::chrome);
            fs::create_directories(chrome.parent_path());
            std::ofstream(chrome) << R"({"path": "/gone/bin/drovane-host"})";
            fs::create_directories(*extension);
            startServer();
            auto page = makePage();
            // Set directly to check that the page still fits with the long copy message showing.
            page->connections().setMessage(
                QStringLiteral("Path copied. In the Load unpacked dialog press Ctrl+L, paste it and click Open."));
            QApplication::processEvents();
            expectContentFits(*page);
            test::expectEveryLabelShowsItsText(page.get());
            EXPECT_TRUE(test::showsSomething(test::render(page.get(), "browsers" + appearance)));
            // Stops the server, which removes its socket before the next block starts its own.
            server.reset();
        }
        {
            // Before the browser's first request and after it.
            home.installed = {Browser::chromium, Browser::firefox};
            NativeMessagingInstaller::install(Browser::chromium, home.host);
            // Manifests persist across blocks in the same home, so the previous block's Firefox
            // and Chrome files are cleared here.
            NativeMessagingInstaller::remove(Browser::firefox);
            fs::remove(NativeMessagingInstaller::manifestPath(Browser::chrome));
            startServer();
            // A fresh ServedBrowsers, so a Chromium report left over from the light pass does not
            // show as connected before the first request.
            served = std::make_unique<ServedBrowsers>();
            auto page = makePage();
            expectContentFits(*page);
            test::expectEveryLabelShowsItsText(page.get());
            EXPECT_TRUE(test::showsSomething(test::render(page.get(), "browsers-before-connection" + appearance)));
            // The report reaches the open page. processEvents lets it repaint before the render.
            served->add("/usr/lib/chromium/chromium");
            QApplication::processEvents();
            EXPECT_EQ(page->row(Browser::chromium)->status()->text(), QStringLiteral("Connected"));
            test::expectEveryLabelShowsItsText(page.get());
            EXPECT_TRUE(test::showsSomething(test::render(page.get(), "browsers-connected" + appearance)));
            server.reset();
        }
        {
            home.installed.clear();
            std::optional<fs::path> none;
            // Swapping with an empty optional hides the extension files for this page only; the
            // second swap puts the folder back.
            std::swap(extension, none);
            auto page = makePage();
            expectContentFits(*page);
            test::expectEveryLabelShowsItsText(page.get());
            EXPECT_TRUE(test::showsSomething(test::render(page.get(), "browsers-empty" + appearance)));
            std::swap(extension, none);
        }
    }
    // Restores light appearance for the tests that follow.
    test::useAppearance(false);
}

}  // namespace
}  // namespace drovane
