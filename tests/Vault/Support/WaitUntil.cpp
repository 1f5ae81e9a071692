#include "WaitUntil.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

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

bool waitUntilAtRest(const QObject* object, int milliseconds) {
    const auto atRest = [object] {
        QList<const QObject*> owned{object};
        for (const QObject* child : object->findChildren<QObject*>()) owned << child;
        for (const QObject* each : owned) {
            if (const auto* animation = qobject_cast<const QAbstractAnimation*>(each);
                animation && animation->state() == QAbstractAnimation::Running)
                return false;
            if (const auto* timer = qobject_cast<const QTimer*>(each);
                timer && timer->isSingleShot() && timer->isActive())
                return false;
        }
        return true;
    };
    return waitUntil(atRest, milliseconds);
}

}  // namespace drovane::test
