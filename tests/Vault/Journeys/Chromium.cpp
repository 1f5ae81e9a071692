#include "Chromium.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <filesystem>

#include "Desktop.h"
#include "Support/OrdinaryUser.h"
#include "WaitUntil.h"

namespace drovane::test {

namespace {

// The extensions page: its "Developer mode" switch at the right of the title band, and "Load unpacked" in the band
// that switch shows below.
constexpr int developerModeFromRight = 31;
constexpr int titleBandMiddle = 115;
constexpr int loadUnpackedX = 89;
constexpr int developerBandMiddle = 171;
const QString folderDialogTitle = QStringLiteral("Select the extension directory.");
// How often an address is typed before the address bar counts as not taking it.
constexpr int addressAttempts = 5;

QRect developerSwitch(int pageWidth) { return {pageWidth - developerModeFromRight - 20, titleBandMiddle - 12, 40, 24}; }
QRect developerBand(int pageWidth) { return {0, developerBandMiddle - 22, pageWidth, 44}; }

// The switch is on once it is filled with the accent colour; off, it is an outline.
int accentPixels(const QImage& picture) {
    int accent = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            if (colour.blue() > 150 && colour.blue() - colour.red() > 80) ++accent;
        }
    return accent;
}

// Pixels of the switch that are not the page's background: the switch has been drawn.
int drawnPixels(const QImage& picture) {
    const QRgb background = picture.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != background) ++drawn;
    return drawn;
}

}  // namespace

Chromium::Chromium(const QProcessEnvironment& environment, int width, int height) {
    // The browser keeps its single-instance socket in a folder of the temporary folder, which stays when it is
    // killed: that folder goes in the person's home, which the journey removes.
    QProcessEnvironment own = environment;
    const std::filesystem::path home = environment.value("HOME").toStdString();
    const QString temporary = QString::fromStdString((home / "tmp").string());
    QDir().mkpath(temporary);
    own.insert("TMPDIR", temporary);
    OrdinaryUser::give(home, home.parent_path());
    process_.setProcessEnvironment(own);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList words;
    for (const std::string& word : OrdinaryUser::launcher()) words << QString::fromStdString(word);
    words << "/usr/bin/chromium"
          << "--test-type"  // no bar over the page warning about the switches
          << "--no-first-run"
          << "--no-default-browser-check"
          << "--password-store=basic"
          << "--disable-background-networking"
          << "--disable-component-update"
          << "--disable-sync"
          << "--disable-gpu"
          << "--disable-features=Translate,OptimizationHints,MediaRouter"
          << "--window-position=0,0" << QStringLiteral("--window-size=%1,%2").arg(width).arg(height);
    process_.start(words.takeFirst(), words);
}

Chromium::~Chromium() {
    process_.kill();
    process_.waitForFinished(10000);
}

testing::AssertionResult Chromium::waitForPage(const QString& pageTitle) {
    if (!waitUntil([&] { return !(window_ = pageWindow(pageTitle)).isEmpty(); }, 60000))
        return failed("no window shows " + pageTitle);
    if (!activate(window_) || !settle(window_) || !steady(window_))
        return failed("the browser did not come to the front and hold still");
    return testing::AssertionSuccess();
}

testing::AssertionResult Chromium::open(const QString& address, const QString& pageTitle) {
    // Keys typed before the address bar has the keyboard are lost or go to the page, and Return then searches for
    // what is left. So Return comes only once the bar holds exactly the address: Delete drops what the bar completed
    // after it, and Ctrl+A selects what it holds, which makes that the primary selection (the new-tab and extensions
    // pages have no field that could take the keys instead). Until then Ctrl+L again, which selects what the bar
    // holds, and the address typed over it. A page that commits late (the new tab's own page does, on a busy
    // machine) resets the bar and drops an address already typed, Return and all: then the address is typed again,
    // which at worst opens the same address twice.
    QString held;
    for (int attempt = 0; attempt < addressAttempts; ++attempt) {
        if (!press({"ctrl+l"}) || !type(address) || !press({"Delete", "ctrl+a"})) return failed("xdotool failed");
        if (!waitUntil([&] { return (held = primarySelection()) == address; }, 10000)) continue;
        if (!press({"Return"})) return failed("xdotool failed");
        if (waitUntil([&] { return !pageWindow(pageTitle).isEmpty(); }, 30000)) return waitForPage(pageTitle);
    }
    return failed("the address bar never took " + address + " (the selection was \"" + held + "\")");
}

testing::AssertionResult Chromium::loadUnpackedFromClipboard() {
    const int width = windowSize(window_).width;
    const auto region = [&](const QRect& place) { return picture(window_).copy(place); };
    // The page draws itself some time after its title is set: the switch is clicked once it is there, and
    // "Load unpacked" once the switch is on and the band below the title has changed and come to rest.
    if (!waitUntil([&] { return drawnPixels(region(developerSwitch(width))) > 40; }, 60000) || !steady(window_))
        return failed("the extensions page showed no Developer mode switch");
    milestone("browser-extensions-page");
    const QImage bandBefore = region(developerBand(width));
    if (!click(window_, width - developerModeFromRight, titleBandMiddle)) return failed("xdotool failed");
    const bool on = waitUntil(
        [&] {
            return accentPixels(region(developerSwitch(width))) > 150 &&
                   differingPixels(region(developerBand(width)), bandBefore) > 400;
        },
        60000);
    if (!on || !steady(window_)) return failed("Developer mode did not come on");
    if (!click(window_, loadUnpackedX, developerBandMiddle)) return failed("xdotool failed");
    const auto folderDialog = [] {
        return visibleWindows("^" + QRegularExpression::escape(folderDialogTitle) + "$").value(0);
    };
    QString dialog;
    if (!waitUntil([&] { return !(dialog = folderDialog()).isEmpty(); }, 60000))
        return failed("Load unpacked showed no folder dialog");
    if (!activate(dialog) || !steady(dialog)) return failed("the folder dialog did not come to the front");
    // Return after the path closes the dialog without loading anything; Open (Alt+O) loads the folder.
    if (!press({"ctrl+l", "ctrl+v"}) || !steady(dialog) || !press({"alt+o"})) return failed("xdotool failed");
    if (!waitUntil([&] { return folderDialog().isEmpty(); }, 30000)) return failed("the folder dialog stayed");
    if (!activate(window_) || !steady(window_)) return failed("the extensions page did not hold still");
    return testing::AssertionSuccess();
}

QString Chromium::pageWindow(const QString& pageTitle) {
    return visibleWindows("^" + QRegularExpression::escape(pageTitle + " - Chromium") + "$").value(0);
}

QString Chromium::log() {
    log_ += QString::fromUtf8(process_.readAll());
    return log_;
}

testing::AssertionResult Chromium::failed(const QString& what) {
    milestone("failed");
    return testing::AssertionFailure() << what.toStdString() << "\nthe windows:\n"
                                       << describeWindows().toStdString() << "the browser said:\n"
                                       << log().toStdString();
}

}  // namespace drovane::test
