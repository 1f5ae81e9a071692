#pragma once
// Time for the application's logic: the clocks it reads and the calls it schedules (idle polls, debounced
// requests, clipboard clearing, periodic checks). The program uses Platform/SystemScheduler; tests use a virtual
// clock they advance by hand, so timed behaviour is tested without waiting.
//
// Main thread only: every member is called there and every scheduled action runs there, from the event loop (or
// from the test's advance), never inside the call that scheduled it.

#include <cstdint>
#include <functional>

namespace drovane {

enum class ClockKind {
    monotonic,   // stands still while the computer sleeps (debounce, polls)
    continuous,  // keeps counting while the computer sleeps (deadlines that sleep must not stretch)
};

class ScheduledCall;

class Scheduler {
  public:
    using Action = std::function<void()>;

    virtual ~Scheduler() = default;

    // Seconds on `clock`; only differences between readings of the same clock mean anything.
    virtual double now(ClockKind clock = ClockKind::monotonic) const = 0;

    // Runs `action` once, `seconds` from now on `clock`. 0, less or not a number: on the next turn of the event
    // loop. The call is cancelled when the returned handle goes away, so keep it as long as the call should stand.
    [[nodiscard]] ScheduledCall callAfter(double seconds, Action action, ClockKind clock = ClockKind::monotonic);
    // Runs `action` every `seconds` on the monotonic clock, the first time one interval from now, until the handle
    // goes away. Ticks missed while the main thread was busy are not made up. Throws std::invalid_argument unless
    // `seconds` is positive.
    [[nodiscard]] ScheduledCall callEvery(double seconds, Action action);

  protected:
    using CallID = uint64_t;

    // Implementations: start a call and return an identifier unique for this scheduler's lifetime (never 0).
    virtual CallID start(double seconds, ClockKind clock, bool repeating, Action action) = 0;
    // Drops a call; nothing for one that already ran (once) or was cancelled. May be called from inside the
    // call's own action: the action finishes, and a repeating call does not run again.
    virtual void cancel(CallID id) = 0;
    virtual bool isPending(CallID id) const = 0;

    // Delays are clamped to this (about a century): longer ones would never arrive anyway, and the clamp keeps
    // the arithmetic of every implementation in range.
    static double clampedDelay(double seconds);

    friend class ScheduledCall;
};

// The owner's handle on one scheduled call. Move-only; destroying or reassigning it cancels the call it held.
class ScheduledCall {
  public:
    ScheduledCall() = default;
    ScheduledCall(ScheduledCall&& other) noexcept;
    ScheduledCall& operator=(ScheduledCall&& other) noexcept;
    ~ScheduledCall();
    ScheduledCall(const ScheduledCall&) = delete;
    ScheduledCall& operator=(const ScheduledCall&) = delete;

    // True until a one-time call has run or the call was cancelled.
    bool isPending() const;
    void cancel();

  private:
    friend class Scheduler;
    ScheduledCall(Scheduler* scheduler, Scheduler::CallID id) : scheduler_(scheduler), id_(id) {}

    Scheduler* scheduler_ = nullptr;
    Scheduler::CallID id_ = 0;
};

}  // namespace drovane
