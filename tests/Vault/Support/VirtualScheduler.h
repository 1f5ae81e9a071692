#pragma once
// A Scheduler on virtual time for tests. Nothing runs until the test moves the clocks: advance() moves both
// clocks and runs every call that falls due on the way, in time order (calls due at the same moment in the order
// they were scheduled), with now() reading each call's own moment while it runs. Calls scheduled by a running call
// run too when they fall due within the same advance. sleep() moves only the continuous clock, as a suspended
// computer does, and runs the continuous calls that fell due at the moment of waking.
//
//     VirtualScheduler time;
//     Thing thing(time);        // schedules a call 2 s ahead
//     time.advance(1.9);        // not yet
//     time.advance(0.1);        // runs it
//
// Both clocks start at 1000 s and count whole nanoseconds, so that steps such as 14.9 + 0.1 land exactly on 15.
// Single-threaded.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "Session/Scheduler.h"

namespace drovane::test {

class VirtualScheduler : public Scheduler {
  public:
    double now(ClockKind clock = ClockKind::monotonic) const override;

    // Moves both clocks forward by `seconds` (0: runs what is due now, such as calls made with no delay).
    void advance(double seconds);
    void runDue() { advance(0); }
    // Moves only the continuous clock: the computer slept for `seconds`.
    void sleep(double seconds);

    // Calls not yet run (repeating calls count until cancelled).
    size_t pendingCount() const { return calls_.size(); }
    // Awake seconds from now until the next pending call is due; nullopt when none is pending.
    std::optional<double> untilNextCall() const;

  protected:
    CallID start(double seconds, ClockKind clock, bool repeating, Action action) override;
    void cancel(CallID id) override;
    bool isPending(CallID id) const override;

  private:
    using Nanoseconds = int64_t;
    struct Call {
        ClockKind clock;
        Nanoseconds due;       // on its own clock
        Nanoseconds interval;  // repeating calls only
        bool repeating;
        std::shared_ptr<Action> action;
    };
    static Nanoseconds toNanoseconds(double seconds);
    Nanoseconds clock(ClockKind kind) const { return kind == ClockKind::continuous ? continuous_ : monotonic_; }
    // Awake time from now until the call is due (negative when overdue).
    Nanoseconds remaining(const Call& call) const { return call.due - clock(call.clock); }
    // The pending call due first (earliest, then first scheduled) among those due within `window`.
    std::optional<CallID> nextDue(Nanoseconds window) const;
    void run(CallID id);

    Nanoseconds monotonic_ = 1000'000'000'000;
    Nanoseconds continuous_ = 1000'000'000'000;
    CallID nextID_ = 1;
    std::map<CallID, Call> calls_;
};

}  // namespace drovane::test
