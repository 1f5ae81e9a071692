/*
 * A process-wide elapsed timer, started by the static initialiser on the first call, gives
 * nanoseconds converted to seconds.
 */
#include "UI/SteadyClock.h"

#include <QElapsedTimer>

namespace drovane::SteadyClock {

double seconds() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(timer.nsecsElapsed()) / 1e9;
}

}  // namespace drovane::SteadyClock
