#include "Chromium.h"

#include <QRegularExpression>

#include "Desktop.h"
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

}  // namespace

Chromium::Chromium(const QProcessEnvironment& environment, int width, int height) {
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start("chromium", {"--no-sandbox",  // journeys may run as root
                                "--test-type",   // no bar over the page warning about the switch above
                                "--no-first-run", "--no-default-browser-check", "--password-store=basic",
                                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                "--disable-gpu", "--disable-features=Translate,OptimizationHints,MediaRouter",
                                "--window-position=0,0", QStringLiteral("--window-size=%1,%2").arg(width).arg(height)});
}

Chromium::~Chromium() {
    process_.kill();
    process_.waitForFinished(10000);
}

testing::AssertionResult Chromium::waitForPage(const QString& pageTitle) {
    const QString name = "^" + QRegularExpression::escape(pageTitle + " - Chromium") + "$";
    if (!waitUntil([&] { return !(window_ = visibleWindows(name).value(0)).isEmpty(); }, 60000))
        return failed("no window shows " + pageTitle);
    if (!activate(window_) || !settle(window_) || !steady(window_))
        return failed("the browser did not come to the front and hold still");
    return testing::AssertionSuccess();
}

testing::AssertionResult Chromium::open(const QString& address, const QString& pageTitle) {
    if (!press({"ctrl+l"}) || !type(address) || !press({"Return"})) return failed("xdotool failed");
    return waitForPage(pageTitle);
}

testing::AssertionResult Chromium::loadUnpackedFromClipboard() {
    const int width = windowSize(window_).width;
    if (!click(window_, width - developerModeFromRight, titleBandMiddle) || !steady(window_))
        return failed("Developer mode did not come on");
    if (!click(window_, loadUnpackedX, developerBandMiddle)) return failed("xdotool failed");
    const auto folderDialog = [] {
        return visibleWindows("^" + QRegularExpression::escape(folderDialogTitle) + "$").value(0);
    };
    QString dialog;
    if (!waitUntil([&] { return !(dialog = folderDialog()).isEmpty(); }, 30000))
        return failed("Load unpacked showed no folder dialog");
    if (!activate(dialog) || !steady(dialog)) return failed("the folder dialog did not come to the front");
    // Return after the path closes the dialog without loading anything; Open (Alt+O) loads the folder.
    if (!press({"ctrl+l", "ctrl+v"}) || !steady(dialog) || !press({"alt+o"})) return failed("xdotool failed");
    if (!waitUntil([&] { return folderDialog().isEmpty(); }, 30000)) return failed("the folder dialog stayed");
    if (!activate(window_) || !steady(window_)) return failed("the extensions page did not hold still");
    return testing::AssertionSuccess();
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
