#include "Platform/SystemScheduler.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

namespace drovane {

namespace {

clockid_t clockID(ClockKind clock) { return clock == ClockKind::continuous ? CLOCK_BOOTTIME : CLOCK_MONOTONIC; }

timespec toTimespec(double seconds) {
    double whole = std::floor(seconds);
    timespec value{};
    value.tv_sec = time_t(whole);
    value.tv_nsec = long((seconds - whole) * 1e9);
    if (value.tv_nsec >= 1000000000L) value.tv_nsec = 999999999L;
    return value;
}

timespec nowOn(clockid_t clock) {
    timespec value{};
    ::clock_gettime(clock, &value);
    return value;
}

timespec later(timespec from, double seconds) {
    timespec delay = toTimespec(seconds);
    from.tv_sec += delay.tv_sec;
    from.tv_nsec += delay.tv_nsec;
    if (from.tv_nsec >= 1000000000L) {
        from.tv_sec += 1;
        from.tv_nsec -= 1000000000L;
    }
    // A zero it_value would disarm the timer instead of firing it.
    if (from.tv_sec == 0 && from.tv_nsec == 0) from.tv_nsec = 1;
    return from;
}

}  // namespace

SystemScheduler::SystemScheduler() = default;

SystemScheduler::~SystemScheduler() {
    for (auto& [id, call] : calls_) release(call);
}

double SystemScheduler::now(ClockKind clock) const {
    timespec value = nowOn(clockID(clock));
    return double(value.tv_sec) + double(value.tv_nsec) / 1e9;
}

Scheduler::CallID SystemScheduler::start(double seconds, ClockKind clock, bool repeating, Action action) {
    int fd = ::timerfd_create(clockID(clock), TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
    itimerspec timing{};
    timing.it_value = later(nowOn(clockID(clock)), seconds);
    if (repeating) timing.it_interval = toTimespec(seconds);
    if (::timerfd_settime(fd, TFD_TIMER_ABSTIME, &timing, nullptr) != 0) {
        int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "timerfd_settime");
    }
    CallID id = nextID_++;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] { runDueCalls(); });
    const double due = double(timing.it_value.tv_sec) + double(timing.it_value.tv_nsec) / 1e9;
    calls_.emplace(id, Call{fd, notifier, clock, repeating ? seconds : 0.0, due,
                            std::make_shared<Action>(std::move(action))});
    return id;
}

void SystemScheduler::runDueCalls() {
    // The event loop reports the timers that have fired in no particular order, and one that was busy finds several
    // at once: every call whose timer has fired runs now, in the order their times came on either clock.
    const double monotonicNow = now(ClockKind::monotonic), continuousNow = now(ClockKind::continuous);
    struct Due {
        double secondsAgo;
        CallID id;
    };
    std::vector<Due> due;
    for (auto& [id, call] : calls_) {
        uint64_t expirations = 0;
        if (::read(call.fd, &expirations, sizeof expirations) != ssize_t(sizeof expirations)) continue;
        due.push_back({(call.clock == ClockKind::continuous ? continuousNow : monotonicNow) - call.due, id});
        // A repeating timer counts on from its own times; ticks missed meanwhile are not made up.
        call.due += call.interval * double(expirations);
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.secondsAgo > b.secondsAgo; });
    for (const Due& next : due) {
        auto found = calls_.find(next.id);
        if (found == calls_.end()) continue;  // cancelled by an action that ran before it
        // The action may cancel this call or schedule others, which changes calls_: hold it on its own.
        std::shared_ptr<Action> action = found->second.action;
        if (found->second.interval == 0.0) cancel(next.id);
        (*action)();
    }
}

void SystemScheduler::cancel(CallID id) {
    auto found = calls_.find(id);
    if (found == calls_.end()) return;
    release(found->second);
    calls_.erase(found);
}

bool SystemScheduler::isPending(CallID id) const { return calls_.contains(id); }

void SystemScheduler::release(Call& call) {
    // The notifier may be the one whose signal is being delivered right now: delete it later.
    call.notifier->setEnabled(false);
    call.notifier->deleteLater();
    ::close(call.fd);
}

}  // namespace drovane
