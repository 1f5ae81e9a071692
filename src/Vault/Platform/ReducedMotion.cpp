#include "Platform/ReducedMotion.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/ReducedMotionWatcher.h"

namespace drovane::ReducedMotion {
namespace {

enum Answer : int { unknown = -1, animate = 0, reduce = 1 };

// Kept for the whole run (never freed), so that a late call during the process's end still finds it; the watcher's
// thread ends before that (stopWatching()).
struct State {
    std::atomic<int> answer{unknown};
    std::function<bool()> lookup;
    std::unique_ptr<ReducedMotionWatcher> watcher;
    bool stopped = false;           // the watcher ran and was stopped: it does not start again
    pid_t watcherProcess = 0;       // a child forked meanwhile has no reader thread to stop
    QObject* mainThread = nullptr;  // receives the answers on the main thread
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

State& state() {
    static State* instance = new State;
    return *instance;
}

void serveWaiting() {
    auto waiting = std::exchange(state().waiting, {});
    for (auto& [context, then] : waiting)
        if (context) then();
}

// The reader must end before the libraries' destructors run: a reader still starting then (GIO loading its modules)
// would run GLib's constructors again and abort the process. It is stopped with the application object, before
// main() returns; a process without one stops it at exit, before the libraries are unloaded (registered at the first
// watch(), after they were loaded).
struct StopAtExit {
    ~StopAtExit() { stopWatching(); }
};

}  // namespace

void watch() {
    State& s = state();
    if (s.watcher || s.stopped) return;
    static StopAtExit stopAtExit;
    qAddPostRoutine(&stopWatching);
    s.watcherProcess = getpid();
    s.mainThread = new QObject;
    if (QCoreApplication* application = QCoreApplication::instance()) s.mainThread->moveToThread(application->thread());
    ReducedMotionWatcher::Places places;
    places.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    s.watcher = std::make_unique<ReducedMotionWatcher>(std::move(places), [receiver = s.mainThread](bool reduced) {
        state().answer = reduced ? reduce : animate;
        QMetaObject::invokeMethod(receiver, &serveWaiting, Qt::QueuedConnection);
    });
}

void stopWatching() {
    State& s = state();
    if (!s.watcher) return;
    s.stopped = true;
    if (s.watcherProcess == getpid())
        s.watcher.reset();
    else
        (void)s.watcher.release();  // its thread lives in the parent
}

bool isEnabled() {
    State& s = state();
    if (s.lookup) return s.lookup();
    watch();
    return s.answer != animate;
}

bool isKnown() {
    State& s = state();
    if (s.lookup) return true;
    watch();
    return s.answer != unknown;
}

void whenKnown(QObject* context, std::function<void()> then) {
    if (isKnown()) {
        then();
        return;
    }
    state().waiting.emplace_back(context, std::move(then));
}

void setLookup(std::function<bool()> lookup) {
    state().lookup = std::move(lookup);
    if (state().lookup) serveWaiting();
}

}  // namespace drovane::ReducedMotion
