#pragma once
// The program's Scheduler: one timerfd per pending call, on CLOCK_MONOTONIC (stands still in suspend) or
// CLOCK_BOOTTIME (counts suspend), watched by the Qt event loop. Deadlines are absolute, so a call due while the
// computer slept runs as soon as the event loop turns after waking. Calls that fell due together (the event loop was
// busy) run in the order they fell due, as the tests' virtual scheduler runs them. Main thread only; needs a running
// Qt event loop.

#include <QObject>
#include <map>
#include <memory>

#include "Session/Scheduler.h"

class QSocketNotifier;

namespace drovane {

class SystemScheduler : public Scheduler {
  public:
    SystemScheduler();
    ~SystemScheduler() override;

    double now(ClockKind clock = ClockKind::monotonic) const override;

  protected:
    CallID start(double seconds, ClockKind clock, bool repeating, Action action) override;
    void cancel(CallID id) override;
    bool isPending(CallID id) const override;

  private:
    struct Call {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
        ClockKind clock = ClockKind::monotonic;
        double interval = 0;  // seconds between a repeating call's runs; 0 for a call that runs once
        double due = 0;       // when its timer fires next, in seconds on its clock
        std::shared_ptr<Action> action;
    };
    void runDueCalls();
    void release(Call& call);

    std::map<CallID, Call> calls_;
    CallID nextID_ = 1;
};

}  // namespace drovane
