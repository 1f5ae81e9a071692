// Journey: the browser. The person connects Chromium in Settings > Browsers, copies the extension's folder from the
// same page and loads it on Chromium's extensions page, opens a shop's sign-in page (served on 127.0.0.1) and picks
// their login in the extension's popup: the page's fields are filled from the running program's vault, and signing
// in sends what was filled. Chromium's row reads "Installed, not connected yet" until then, and "Connected" in green
// once the program has served the browser. The program, drovane-host and Chromium run as an ordinary user.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "Chromium.h"
#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "Support/ChromiumSandbox.h"
#include "Support/LoopbackHTTPServer.h"
#include "Support/OrdinaryUser.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

// The shop's sign-in page. Its script tells the server what the fields hold each time the password changes (as a
// fill changes it), so that the journey sees the fill arrive; "Sign in" posts the form as any page does.
const std::string loginPage = R"(<!doctype html><title>Harbour Shop</title>
<form method="post" action="/signed-in">
  <label>User name <input id="user" name="user" type="text" autocomplete="username"></label>
  <label>Password <input id="password" name="password" type="password"></label>
  <button type="submit">Sign in</button>
</form>
<script>
  const form = document.querySelector("form");
  document.getElementById("password").addEventListener("change", () =>
    fetch("/filled", {method: "POST", body: new URLSearchParams(new FormData(form))}));
</script>)";

class ShopServer {
  public:
    ShopServer()
        : server_(
              [](const LoopbackHTTPServer::Request& request) {
                  if (request.method == "GET" && request.target == "/")
                      return LoopbackHTTPServer::response(200, loginPage, {{"Content-Type", "text/html"}});
                  if (request.method == "POST" && request.target == "/signed-in")
                      return LoopbackHTTPServer::response(200, "<!doctype html><title>Signed in</title><p>Welcome.",
                                                          {{"Content-Type", "text/html"}});
                  if (request.method == "POST") return LoopbackHTTPServer::response(204);
                  return LoopbackHTTPServer::response(404);
              },
              // A browser opens connections ahead of need and may leave them idle.
              LoopbackHTTPServer::Serving::concurrently) {}

    QString address() const { return QString::fromStdString(server_.url("/")); }
    // The fields of the last form posted to `path`; empty until one is.
    std::optional<QUrlQuery> posted(const std::string& path) const {
        std::optional<QUrlQuery> form;
        for (const LoopbackHTTPServer::Request& request : server_.requests())
            if (request.method == "POST" && request.target == path)
                form = QUrlQuery(QString::fromStdString(request.body).replace('+', ' '));
        return form;
    }

  private:
    LoopbackHTTPServer server_;
};

// The settings window's tab bar, centred in its fixed width.
constexpr int browsersTabX = 346;
constexpr int tabBarMiddle = 29;
// The Browsers page: Chromium's row (the only browser installed) with its Install button at the right, and the copy
// button of the extension's folder for Chromium; the page's sections stand from its top.
constexpr int installX = 493;
constexpr int chromiumRowY = 131;
// Chromium's status under its name.
const QRect chromiumStatus(30, chromiumRowY + 1, 230, 17);
constexpr int copyFolderX = 481;
constexpr int chromiumFolderY = 254;
// Chromium's window, and in it the extensions button at the right of the toolbar and the extension's entry in the
// menu that button opens.
constexpr int browserWidth = 1000;
constexpr int browserHeight = 700;
constexpr int extensionsButtonFromRight = 117;
constexpr int toolbarMiddle = 62;
constexpr int menuEntryFromRight = 333;
constexpr int menuEntryY = 223;
// The extension's popup, anchored below the toolbar's right end, and its first login's Fill button.
constexpr int fillButtonFromRight = 355;
constexpr int popupFirstRowY = 149;

// The pixels of `area` in `window` drawn in a green of the theme's (light or dark), as "Connected" is.
int greenPixels(const QString& window, const QRect& area) {
    const QImage shown = picture(window).copy(area);
    int green = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            if (colour.green() > colour.red() + 60 && colour.green() > colour.blue() + 40) ++green;
        }
    return green;
}

// The real user a process runs as; -1 when it cannot be told.
long userOf(qint64 processID) {
    QFile status(QStringLiteral("/proc/%1/status").arg(processID));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Uid:")) return line.mid(4).simplified().split(' ').value(0).toLong();
    return -1;
}

// The host a native-messaging manifest names.
fs::path manifestHost(const fs::path& manifest) {
    QFile file(QString::fromStdString(manifest.string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("path").toString().toStdString();
}

TEST(BrowserJourney, TheExtensionFillsALoginPageFromTheVault) {
    if (const auto why = whyChromiumHasNoSandbox()) GTEST_SKIP() << *why;
    TempDir dir;
    ShopServer shop;
    const LoginToAdd shopLogin{"Harbour Shop", "ada@example.com", shop.address(), "Shop-pass-42", ""};

    DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
    ASSERT_FALSE(drovane.program().empty());
    ASSERT_TRUE(drovane.start());
    ASSERT_TRUE(createVault(drovane, masterPassword));
    EXPECT_EQ(userOf(drovane.processID()), long(OrdinaryUser::id()));
    ASSERT_TRUE(addLogin(drovane, shopLogin));

    ASSERT_TRUE(openSettings(drovane));
    const QString settings = drovane.window(settingsTitle);
    ASSERT_TRUE(click(settings, browsersTabX, tabBarMiddle));
    ASSERT_TRUE(steady(settings));
    ASSERT_TRUE(click(settings, installX, chromiumRowY));
    const fs::path manifest =
        drovane.configFolder() / "chromium" / "NativeMessagingHosts" / "com.qorvanti.drovane.json";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(manifest); }, 20000)) << drovane.log().toStdString();
    EXPECT_EQ(manifestHost(manifest), drovane.program().parent_path() / "drovane-host");
    ASSERT_TRUE(steady(settings));
    EXPECT_EQ(greenPixels(settings, chromiumStatus), 0) << "Chromium reads as connected before it asked anything";
    // The person copies the extension's folder from the page, to load it in the browser.
    ASSERT_TRUE(click(settings, copyFolderX, chromiumFolderY));
    QString extension;
    ASSERT_TRUE(waitUntil([&] { return !(extension = clipboardText()).isEmpty(); }, 20000));
    EXPECT_TRUE(fs::exists(extension.toStdString() + "/manifest.json")) << extension.toStdString();
    ASSERT_TRUE(steady(settings));
    milestone("browser-settings");

    // The person loads the extension from that folder on Chromium's extensions page, then opens the shop.
    Chromium chromium(drovane.environment(), browserWidth, browserHeight);
    ASSERT_TRUE(chromium.waitForPage("New Tab"));
    EXPECT_EQ(userOf(chromium.processID()), long(OrdinaryUser::id()));
    ASSERT_TRUE(chromium.open("chrome://extensions", "Extensions"));
    // Once an extension is loaded, the toolbar gets its extensions button, where the bookmark star stood: a busy
    // browser adds it some time after the folder dialog has gone.
    const QRect extensionsButton(browserWidth - extensionsButtonFromRight - 12, toolbarMiddle - 12, 24, 24);
    const QImage withoutExtensions = picture(chromium.window()).copy(extensionsButton);
    ASSERT_TRUE(chromium.loadUnpackedFromClipboard());
    ASSERT_TRUE(changedThenSteady(chromium.window(), extensionsButton, {withoutExtensions}));
    milestone("browser-extension-loaded");
    ASSERT_TRUE(chromium.open(shop.address(), "Harbour Shop"));
    const QString browser = chromium.window();
    milestone("browser-page");
    // A busy browser draws its menu and the popup some time after the click: each click waits until the place it
    // aims at shows something else than before.
    const QRect menuEntry(browserWidth - menuEntryFromRight - 40, menuEntryY - 8, 80, 16);
    const QRect fillButton(browserWidth - fillButtonFromRight - 20, popupFirstRowY - 8, 40, 16);
    const QImage page = picture(browser);
    ASSERT_TRUE(click(browser, browserWidth - extensionsButtonFromRight, toolbarMiddle));
    ASSERT_TRUE(changedThenSteady(browser, menuEntry, {page.copy(menuEntry)}));
    milestone("browser-extensions-menu");
    const QImage menu = picture(browser);
    qsizetype mark = drovane.mark();
    ASSERT_TRUE(click(browser, browserWidth - menuEntryFromRight, menuEntryY));
    ASSERT_TRUE(drovane.waitFor("bridge answered \"match\"", mark))
        << chromium.log().toStdString() << drovane.log().toStdString();
    ASSERT_TRUE(changedThenSteady(browser, fillButton, {page.copy(fillButton), menu.copy(fillButton)}));
    milestone("browser-popup");

    // Fill: the popup closes and the page holds the login.
    ASSERT_TRUE(click(browser, browserWidth - fillButtonFromRight, popupFirstRowY));
    std::optional<QUrlQuery> filled;
    ASSERT_TRUE(waitUntil([&] { return (filled = shop.posted("/filled")).has_value(); }, 30000))
        << chromium.log().toStdString() << drovane.log().toStdString();
    EXPECT_EQ(filled->queryItemValue("user", QUrl::FullyDecoded), shopLogin.username);
    EXPECT_EQ(filled->queryItemValue("password", QUrl::FullyDecoded), shopLogin.password);
    ASSERT_TRUE(steady(browser));
    milestone("browser-filled");
    EXPECT_TRUE(drovane.said("bridge connected Chromium"));
    EXPECT_EQ(drovane.log().indexOf("drovane.bridge: refused"), -1) << drovane.log().toStdString();

    // Return in the password field, where the fill left the keyboard, signs in with what was filled.
    ASSERT_TRUE(press({"Return"}));
    std::optional<QUrlQuery> signedIn;
    ASSERT_TRUE(waitUntil([&] { return (signedIn = shop.posted("/signed-in")).has_value(); }, 30000));
    EXPECT_EQ(signedIn->queryItemValue("user", QUrl::FullyDecoded), shopLogin.username);
    EXPECT_EQ(signedIn->queryItemValue("password", QUrl::FullyDecoded), shopLogin.password);

    // The settings window, still open behind the browser, says so.
    ASSERT_TRUE(activate(settings));
    ASSERT_TRUE(steady(settings));
    milestone("browser-settings-connected");
    EXPECT_GT(greenPixels(settings, chromiumStatus), 20) << "Chromium does not read as connected";

    ASSERT_TRUE(quit(drovane));
}

}  // namespace
}  // namespace drovane::test
