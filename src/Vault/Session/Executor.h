#pragma once
// Background work for the application's logic: key derivation, unlocking, sync runs and downloads run off the main
// thread, and their results come back on the main thread. The program uses Platform/ThreadPoolExecutor; tests use
// a queue they run step by step, so they decide when work runs and when its result arrives.
//
//     executor.run(this, WorkPriority::userInitiated,
//                  [store, password] { store->unlock(*password); },
//                  [this](Outcome<void> outcome) {
//                      try { outcome.value(); /* apply */ } catch (const std::exception& e) { /* report */ }
//                  });
//
// `work` runs on some other thread: it may touch only what it captured (values, shared pointers, objects that lock
// for themselves such as VaultStore), never the caller's members. `done` runs on the main thread.

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Session/Outcome.h"

namespace drovane {

enum class WorkPriority {
    userInitiated,  // the user waits for it (unlocking, creating a vault); runs before utility work
    utility,        // background upkeep (sync runs, update checks)
    // A wait for something outside the program, for as long as that takes (another writer's lock to go): it starts at
    // once on a thread of its own, so that it holds up no other work. Its owner must be able to end it at any time
    // (the work returns soon after a cancel), and does so before it goes.
    longWait,
};

class Executor {
  public:
    virtual ~Executor() = default;

    // Call from the main thread. Runs `work` (a callable without arguments, copyable: capture move-only values
    // through shared pointers) in the background, then `done(Outcome<R>)` on the main thread, where R is what
    // `work` returns (possibly void). `done` is dropped when `context` has been destroyed by then.
    template <typename Work, typename Done>
    void run(QObject* context, WorkPriority priority, Work work, Done done);

  protected:
    struct Job {
        WorkPriority priority;
        std::function<void()> work;    // run once, on a background thread (the test double: on the test's thread)
        std::function<void()> finish;  // run once, on the main thread, after `work` returned
    };
    // Implementations: run job.work in the background, then job.finish on the main thread. Never throw from here.
    virtual void submit(Job job) = 0;
};

// Runs the work and then its completion at once, on the calling thread, before run() returns: where a caller needs
// no thread (the session's item writes when it is given no writer).
class CallingThreadExecutor final : public Executor {
  protected:
    void submit(Job job) override {
        job.work();
        job.finish();
    }
};

template <typename Work, typename Done>
void Executor::run(QObject* context, WorkPriority priority, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    auto outcome = std::make_shared<std::optional<Outcome<Result>>>();
    auto runWork = [outcome, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome->emplace(Outcome<Result>::success());
            } else {
                outcome->emplace(Outcome<Result>::success(work()));
            }
        } catch (...) {
            outcome->emplace(Outcome<Result>::failure(std::current_exception()));
        }
    };
    auto finish = [outcome, guard = QPointer<QObject>(context), done = std::move(done)]() mutable {
        if (guard && *outcome) done(std::move(**outcome));
    };
    submit(Job{priority, std::move(runWork), std::move(finish)});
}

}  // namespace drovane
