/*
 * Runs drovane-key-grabber as a child process and reads its line output. The constructor waits for
 * the first line to learn whether the grab was granted. waitForPresses counts later "pressed"
 * lines, and the destructor closes the child's standard input so it exits.
 */
#include "KeyGrabberProcess.h"

#include "WaitUntil.h"

namespace drovane::test {

KeyGrabberProcess::KeyGrabberProcess(unsigned long keysym, unsigned modifiers) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(DROVANE_KEY_GRABBER_PROGRAM), {QString::number(keysym), QString::number(modifiers)});
    if (!process_.waitForStarted(5000)) return;
    // On a timeout readLine returns nothing, so granted_ stays false.
    while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
    }
    granted_ = process_.readLine().trimmed() == "granted";
}

KeyGrabberProcess::~KeyGrabberProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(1000);
}

bool KeyGrabberProcess::waitForPresses(int count) {
    return waitUntil([&] {
        readLines();
        return presses_ >= count;
    });
}

void KeyGrabberProcess::readLines() {
    while (process_.canReadLine()) {
        if (process_.readLine().trimmed() == "pressed") ++presses_;
    }
}

}  // namespace drovane::test
