/*
 * Keeps pending calls in a map keyed by rising ids, each due on its own clock in whole
 * nanoseconds. advance() repeatedly picks the earliest call due within what remains of the step,
 * moves both clocks to it and runs it. Calls scheduled by a running call are therefore found on a
 * later pass. sleep() moves only the continuous clock and runs the overdue continuous calls. run()
 * reschedules or erases the call before invoking it, so an action may cancel or schedule freely.
 */
#include "VirtualScheduler.h"

#include <cmath>
#include <stdexcept>

namespace drovane::test {

VirtualScheduler::Nanoseconds VirtualScheduler::toNanoseconds(double seconds) {
    // Rounds to the nearest nanosecond: 14.9 s becomes 14900000000 and 0.1 s becomes 100000000,
    // which sum exactly to 15 s.
    return Nanoseconds(std::llround(seconds * 1e9));
}

double VirtualScheduler::now(ClockKind kind) const { return double(clock(kind)) / 1e9; }

std::optional<VirtualScheduler::CallID> VirtualScheduler::nextDue(Nanoseconds window) const {
    std::optional<CallID> best;
    Nanoseconds bestRemaining = 0;
    for (const auto& [id, call] : calls_) {  // ordered by id, so the first scheduled wins a tie
        Nanoseconds left = remaining(call);
        if (left <= window && (!best || left < bestRemaining)) {
            best = id;
            bestRemaining = left;
        }
    }
    return best;
}

void VirtualScheduler::advance(double seconds) {
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!(seconds >= 0)) throw std::invalid_argument("VirtualScheduler::advance needs a time of 0 or more");
    const Nanoseconds end = monotonic_ + toNanoseconds(seconds);
    while (std::optional<CallID> id = nextDue(end - monotonic_)) {
        Nanoseconds step = remaining(calls_.at(*id));
        // An overdue call has a negative step; the clocks never go back, and it runs at the
        // current time.
        if (step > 0) {
            monotonic_ += step;
            continuous_ += step;
        }
        run(*id);
    }
    // Continuous gains the same leftover as monotonic, so the gap that sleep() opened between the
    // two is kept.
    continuous_ += end - monotonic_;
    monotonic_ = end;
}

void VirtualScheduler::sleep(double seconds) {
    if (!(seconds >= 0)) throw std::invalid_argument("VirtualScheduler::sleep needs a time of 0 or more");
    continuous_ += toNanoseconds(seconds);
    // On waking, the continuous calls that fell due meanwhile run at once, in the order they fell due.
    for (;;) {
        std::optional<CallID> first;
        for (const auto& [id, call] : calls_) {
            if (call.clock == ClockKind::continuous && call.due <= continuous_ &&
                (!first || call.due < calls_.at(*first).due))
                first = id;
        }
        if (!first) break;
        run(*first);
    }
}

std::optional<double> VirtualScheduler::untilNextCall() const {
    std::optional<Nanoseconds> soonest;
    for (const auto& [id, call] : calls_) {
        Nanoseconds left = remaining(call);
        if (!soonest || left < *soonest) soonest = left;
    }
    if (!soonest) return std::nullopt;
    return double(*soonest) / 1e9;
}

Scheduler::CallID VirtualScheduler::start(double seconds, ClockKind kind, bool repeating, Action action) {
    CallID id = nextID_++;
    Nanoseconds delay = toNanoseconds(seconds);
    calls_.emplace(id, Call{kind, clock(kind) + delay, delay, repeating, std::make_shared<Action>(std::move(action))});
    return id;
}

void VirtualScheduler::run(CallID id) {
    Call& call = calls_.at(id);
    // The action is held by its own shared_ptr, so erasing a one-shot call first does not destroy
    // it while it runs.
    std::shared_ptr<Action> action = call.action;
    if (call.repeating)
        call.due += call.interval;
    else
        calls_.erase(id);
    (*action)();
}

void VirtualScheduler::cancel(CallID id) { calls_.erase(id); }

bool VirtualScheduler::isPending(CallID id) const { return calls_.contains(id); }

}  // namespace drovane::test
