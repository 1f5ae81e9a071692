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
// How often an address is typed before the address bar counts as not taking it.
constexpr int addressAttempts = 5;

// The primary selection's text as another program pastes it; empty when there is none.
QString primarySelection() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "primary"});
    if (!xclip.waitForFinished(10000)) {
        xclip.kill();
        xclip.waitForFinished();
        return {};
    }
    return xclip.exitCode() == 0 ? QString::fromUtf8(xclip.readAllStandardOutput()) : QString();
}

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
    // Keys typed before the address bar has the keyboard go to the page, and what is left of the address becomes a
    // search. So Return waits until the bar holds the address: selected there (Ctrl+A) it is the primary selection,
    // which a selection in the page is not. Another Ctrl+L selects what the bar holds, and typing replaces it. The
    // bar may complete the address (a "/" added), so the selection starts with it.
    for (int attempt = 0; attempt < addressAttempts; ++attempt) {
        if (!press({"ctrl+l"}) || !type(address) || !press({"ctrl+a"})) return failed("xdotool failed");
        if (waitUntil([&] { return primarySelection().startsWith(address); }, 5000)) {
            if (!press({"Return"})) return failed("xdotool failed");
            return waitForPage(pageTitle);
        }
    }
    return failed("the address bar never held " + address + " (it holds \"" + primarySelection() + "\")");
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
