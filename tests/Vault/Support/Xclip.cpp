#include "Xclip.h"

#include <QProcess>

#include "WaitUntil.h"

namespace drovane::test {

XclipRun xclip(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xclip"), QStringList{"-selection", "clipboard"} + arguments);
    if (!process.waitForStarted(10000)) return {};
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

QString pastedText() {
    XclipRun run = xclip({"-o"});
    return run.exitCode == 0 ? run.output : QString();
}

QStringList clipboardTargets() { return xclip({"-t", "TARGETS", "-o"}).output.split('\n', Qt::SkipEmptyParts); }

}  // namespace drovane::test
