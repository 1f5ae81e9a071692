#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace drovane::test {

bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // A condition seen true is the answer: asking again could see a passing state (a window the desktop maps again)
    // and fail a step that succeeded.
    for (;;) {
        if (done()) return true;
        if (timer.elapsed() >= milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

}  // namespace drovane::test
