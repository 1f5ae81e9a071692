/*
 * Drives and watches the X desktop by running xdotool and xclip as child programs and by grabbing
 * pictures with Qt. The input helpers return whether every xdotool call succeeded. The query
 * helpers parse xdotool's text output. The waits poll through waitUntil with a time limit. Pixel
 * counts from differingPixels decide when steady and changedThenSteady stop waiting.
 */
#include "Desktop.h"

#include <QDir>
#include <algorithm>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include "AppTest.h"
#include "Support/RunProgram.h"
#include "WaitUntil.h"
#include "Xclip.h"

namespace drovane::test {

// Stops at the first key xdotool fails on, so later keys are not sent; an empty list returns true.
bool press(const QStringList& keys) {
    for (const QString& key : keys)
        if (!xdotool({"key", key})) return false;
    return true;
}

// Twelve milliseconds pass between keystrokes.
bool type(const QString& text) { return xdotool({"type", "--delay", "12", text}); }

bool pointAt(const QString& window, int x, int y) {
    // xdotool's --sync waits for the pointer to leave where it was, for ever when it already is at the place (a copy
    // button clicked a second time): it leaves from the screen's corner, in the same request stream.
    return xdotool({"mousemove", "0", "0", "mousemove", "--sync", "--window", window, QString::number(x),
                    QString::number(y)});
}

bool click(const QString& window, int x, int y) { return pointAt(window, x, y) && xdotool({"click", "1"}); }

bool activate(const QString& window) {
    // After xdotool's own sync, activeWindow is polled for up to 20 seconds until it names this
    // window.
    return xdotool({"windowactivate", "--sync", window}) && waitUntil([&] { return activeWindow() == window; }, 20000);
}

QStringList visibleWindows(const QString& pattern, qint64 processID) {
    std::vector<std::string> arguments{"xdotool", "search", "--onlyvisible"};
    // xdotool matches any one condition unless told to match all: the process alone would find its every window.
    if (processID != 0) arguments.insert(arguments.end(), {"--all", "--pid", std::to_string(processID)});
    arguments.insert(arguments.end(), {"--name", pattern.toStdString()});
    // xdotool prints one window id per line; empty lines are skipped, so no match gives an empty
    // list.
    return QString::fromStdString(runProgram(arguments).output).split('\n', Qt::SkipEmptyParts);
}

QString windowName(const QString& window) {
    if (window.isEmpty()) return {};
    return QString::fromStdString(runProgram({"xdotool", "getwindowname", window.toStdString()}).output).trimmed();
}

QString describeWindows() {
    QString lines;
    // ".*" matches every name, so each visible window gets a line.
    for (const QString& window : visibleWindows(".*")) {
        const auto pid = runProgram({"xdotool", "getwindowpid", window.toStdString()}).output;
        lines += window + ' ' + QString::fromStdString(pid).trimmed() + ' ' + windowName(window) + '\n';
    }
    return lines;
}

QString activeWindow() { return QString::fromStdString(runProgram({"xdotool", "getactivewindow"}).output).trimmed(); }

WindowSize windowSize(const QString& window) {
    const QString found =
        QString::fromStdString(runProgram({"xdotool", "getwindowgeometry", "--shell", window.toStdString()}).output);
    WindowSize size;
    for (const QString& line : found.split('\n')) {
        // A line "WIDTH=800" gives mid(6) = "800"; a missing line leaves that side at 0.
        if (line.startsWith("WIDTH=")) size.width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT=")) size.height = line.mid(7).toInt();
    }
    return size;
}

bool settle(const QString& window) {
    QElapsedTimer steady;
    steady.start();
    return waitUntil(
        [&] {
            // Whenever another window has the keyboard, the count starts again, so the window must
            // keep the keyboard for over 1000 ms without a break, all within 20 seconds.
            if (activeWindow() != window) steady.restart();
            return steady.elapsed() > 1000;
        },
        20000);
}

QImage picture(const QString& window) {
    QCoreApplication::processEvents();
    // An empty or non-numeric id converts to 0, which grabs the whole screen instead of one
    // window.
    return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
}

qsizetype differingPixels(const QImage& a, const QImage& b) {
    // When the sizes differ, the result is more than any same-size count could be. For example,
    // 100x50 against 80x60 gives 100*60+1 = 6001.
    if (a.size() != b.size()) return qsizetype(std::max(a.width(), b.width())) * std::max(a.height(), b.height()) + 1;
    qsizetype differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
    return differing;
}

bool steady(const QString& window) {
    QImage before = picture(window);
    QElapsedTimer since;
    since.start();
    bool still = false;  // waitUntil asks once more after the last turn: the answer must not change then
    return waitUntil(
        [&] {
            // Between samples, the last answer is repeated, so pictures are compared at most every
            // 250 ms.
            if (still || since.elapsed() < 250) return still;
            QImage now = picture(window);
            // A null picture never counts as still. Each sample is compared with the previous one,
            // not with the first.
            still = !now.isNull() && differingPixels(before, now) <= 600;
            before = std::move(now);
            since.restart();
            return still;
        },
        30000);
}

bool changedThenSteady(const QString& window, const QRect& area, const QList<QImage>& before) {
    const auto changed = [&] {
        const QImage now = picture(window).copy(area);
        if (now.isNull()) return false;
        for (const QImage& earlier : before)
            if (differingPixels(now, earlier) <= 40) return false;
        return true;
    };
    return waitUntil(changed, 60000) && steady(window);
}

bool milestone(const QString& name) {
    QDir().mkpath(renderingsFolder());
    QCoreApplication::processEvents();
    // grabWindow(0) takes the whole screen, which is saved to a file such as
    // renderings/journey-failed.png.
    return QGuiApplication::primaryScreen()->grabWindow(0).save(renderingsFolder() + "/journey-" + name + ".png");
}

QString clipboardText() { return pastedText(); }

QString primarySelection() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "primary"});
    // The selection's owner may be slow to answer on a busy machine; a hung one counts as none.
    if (!xclip.waitForStarted(10000) ||
        !waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 20000)) {
        // The hung xclip is killed and reaped before returning, so it is not left running.
        xclip.kill();
        xclip.waitForFinished();
        return {};
    }
    // A crash or a nonzero exit counts as no selection.
    return xclip.exitStatus() == QProcess::NormalExit && xclip.exitCode() == 0
               ? QString::fromUtf8(xclip.readAllStandardOutput())
               : QString();
}

}  // namespace drovane::test
