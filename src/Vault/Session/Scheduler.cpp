/*
 * Holds the shared part of scheduling: delays are clamped before they reach an implementation's
 * start. Each ScheduledCall handle owns one call id and cancels it through its scheduler when it
 * is cancelled, destroyed or overwritten.
 */
#include "Session/Scheduler.h"

#include <stdexcept>
#include <utility>

namespace drovane {

namespace {
// 100 × 365 × 24 × 3600 = 3,153,600,000 seconds.
constexpr double longestDelay = 100.0 * 365 * 24 * 3600;
}

double Scheduler::clampedDelay(double seconds) {
    // Every comparison with NaN is false, so NaN takes this branch.
    if (!(seconds > 0)) return 0;  // also NaN
    return seconds < longestDelay ? seconds : longestDelay;
}

ScheduledCall Scheduler::callAfter(double seconds, Action action, ClockKind clock) {
    return ScheduledCall(this, start(clampedDelay(seconds), clock, false, std::move(action)));
}

ScheduledCall Scheduler::callEvery(double seconds, Action action) {
    // A zero interval would spin the main thread.
    if (!(seconds > 0)) throw std::invalid_argument("Scheduler::callEvery needs a positive interval");
    return ScheduledCall(this, start(clampedDelay(seconds), ClockKind::monotonic, true, std::move(action)));
}

ScheduledCall::ScheduledCall(ScheduledCall&& other) noexcept
    : scheduler_(std::exchange(other.scheduler_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ScheduledCall& ScheduledCall::operator=(ScheduledCall&& other) noexcept {
    if (this != &other) {
        // The call this handle held is dropped before it takes the other's.
        cancel();
        scheduler_ = std::exchange(other.scheduler_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ScheduledCall::~ScheduledCall() { cancel(); }

bool ScheduledCall::isPending() const { return scheduler_ && scheduler_->isPending(id_); }

void ScheduledCall::cancel() {
    // The handle is cleared before the scheduler is told. A second cancel, the destructor after a
    // cancel and a moved-from handle then do nothing.
    if (scheduler_) std::exchange(scheduler_, nullptr)->cancel(std::exchange(id_, 0));
}

}  // namespace drovane
