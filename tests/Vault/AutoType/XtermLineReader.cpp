/*
 * Runs an xterm whose shell reads one line and writes it to a file in a temporary folder, and
 * follows that process. The constructor starts it at once. application waits for the process to
 * start and for the workspace to name it frontmost. line waits for it to end and reads the file,
 * and report gathers its error output and how it ended.
 */
#include "XtermLineReader.h"

#include <QProcessEnvironment>
#include <fstream>
#include <sstream>

#include "WaitUntil.h"

namespace drovane::test {

namespace {

// Bounds for a first run on a busy machine; the waits end as soon as the xterm has done its part.
constexpr int startBoundMilliseconds = 120000;

}  // namespace

XtermLineReader::XtermLineReader() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xterm_.setProcessEnvironment(environment);
    const std::string received = (folder_ / "received").string();
    // read -r with an empty IFS keeps backslashes and outer blanks, and printf %s adds no line
    // break; printf runs even when read fails, so once sh gets that far the file exists, possibly
    // empty.
    xterm_.start(QStringLiteral("xterm"),
                 {QStringLiteral("-u8"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("IFS= read -r line; printf %s \"$line\" > ") + QString::fromStdString(received)});
}

XtermLineReader::~XtermLineReader() {
    if (xterm_.state() == QProcess::NotRunning) return;
    // Kills a running xterm and waits up to ten seconds for it, so it does not outlive the test.
    xterm_.kill();
    xterm_.waitForFinished(10000);
}

std::optional<RunningApplication> XtermLineReader::application(ApplicationWorkspace& workspace) {
    if (!xterm_.waitForStarted(startBoundMilliseconds)) return std::nullopt;
    std::optional<RunningApplication> application;
    const bool inFront = waitUntil(
        [&] {
            application = workspace.frontmostApplication();
            // application keeps the last value seen, so the one returned is the frontmost
            // application at the moment the wait ended.
            return application && application->desktopID == "XTerm";
        },
        startBoundMilliseconds);
    if (!inFront) return std::nullopt;
    return application;
}

std::optional<std::string> XtermLineReader::line() {
    // Its end may have come already, while the caller's event loop turned.
    waitUntil([&] { return xterm_.state() == QProcess::NotRunning; }, startBoundMilliseconds);
    std::ifstream in(folder_ / "received");
    // No file means the shell never reached its printf.
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string XtermLineReader::report() {
    // readAllStandardError drains what has come so far; adding it to errors_ keeps earlier output
    // for later reports.
    errors_ += xterm_.readAllStandardError();
    std::string state;
    if (xterm_.state() != QProcess::NotRunning)
        state = "xterm still runs";
    else if (xterm_.exitStatus() == QProcess::CrashExit)
        state = "xterm ended by a signal";
    else
        state = "xterm exited with status " + std::to_string(xterm_.exitCode());
    return state + "; its error output: \"" + errors_.toStdString() + "\"";
}

}  // namespace drovane::test
