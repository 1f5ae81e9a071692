/*
 * Drives the external xclip program from tests: each helper runs xclip to completion with a
 * bounded wait, and reads its exit code and output. offerFile and offerBytes put content on a
 * selection, then poll with further xclip runs until the selection pastes back the same bytes.
 * pastedText and clipboardTargets read the selection. Every call goes through xclip(), which
 * returns a default XclipRun (exit code -1) when the process does not start or does not end in
 * time.
 */
#include "Xclip.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include "WaitUntil.h"

namespace drovane::test {

XclipRun xclip(const QStringList& arguments, const QString& selection) {
    QProcess process;
    process.start(QStringLiteral("xclip"), QStringList{"-selection", selection} + arguments);
    if (!process.waitForStarted(10000)) return {};
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    const QByteArray bytes = process.readAllStandardOutput();
    // A crash reports -1 whatever exitCode holds, so callers that test for 0 treat it as a
    // failure.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(bytes), bytes};
}

bool offerFile(const QString& path, const QString& type, const QString& selection) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The file is read before it is offered, so the later comparison is against the content as it
    // was when offered.
    const QByteArray content = file.readAll();
    if (xclip({"-t", type, "-i", path}, selection).exitCode != 0) return false;
    return waitUntil(
        [&] {
            const XclipRun served = xclip({"-t", type, "-o"}, selection);
            // Compares raw bytes rather than decoded text, so a payload that is not UTF-8 still
            // has to match exactly.
            return served.exitCode == 0 && served.bytes == content;
        },
        20000);
}

bool offerBytes(const QByteArray& data, const QString& type, const QString& selection) {
    QTemporaryFile file;
    // A short write or failed flush would leave xclip reading a truncated file. The temporary file
    // is removed only when this returns, after offerFile has seen the selection serve its content.
    if (!file.open() || file.write(data) != data.size() || !file.flush()) return false;
    return offerFile(file.fileName(), type, selection);
}

QString pastedText() {
    XclipRun run = xclip({"-o"});
    return run.exitCode == 0 ? run.output : QString();
}

// Failure is not checked: an unstarted run's empty output splits into an empty list, and
// SkipEmptyParts keeps a trailing newline from adding an entry.
QStringList clipboardTargets() { return xclip({"-t", "TARGETS", "-o"}).output.split('\n', Qt::SkipEmptyParts); }

}  // namespace drovane::test
