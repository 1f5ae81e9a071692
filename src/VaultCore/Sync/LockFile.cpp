#include "Sync/LockFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>

namespace drovane {

namespace {

// Only makes the flock it interrupts return EINTR.
extern "C" void interruptWait(int) {}

void installDeadlineHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = interruptWait;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the kernel would resume the interrupted flock
        if (::sigaction(LockFile::deadlineSignal(), &action, nullptr) != 0) throw LockFile::Failure("wait", errno);
    });
}

timespec monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec after(std::chrono::milliseconds patience) {
    const timespec now = monotonicNow();
    const auto nanoseconds = std::chrono::nanoseconds(patience).count() + now.tv_nsec;
    return {now.tv_sec + time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)};
}

bool reached(const timespec& deadline) {
    const timespec now = monotonicNow();
    return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

}  // namespace

// A timer of the calling thread that, once armed, signals it from a moment on, again every few milliseconds until it
// goes: a signal that lands just before flock starts waiting is followed by one that finds it waiting. Unblocks the
// signal in this thread meanwhile. Another thread may arm it. A signal still pending when the timer goes is delivered
// as the deletion returns, to the handler that does nothing, so it interrupts no later call.
class LockWaitTimer {
  public:
    LockWaitTimer() {
        installDeadlineHandler();
        sigset_t deadlineOnly;
        sigemptyset(&deadlineOnly);
        sigaddset(&deadlineOnly, LockFile::deadlineSignal());
        if (const int error = ::pthread_sigmask(SIG_UNBLOCK, &deadlineOnly, &savedMask_))
            throw LockFile::Failure("wait", error);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = LockFile::deadlineSignal();
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
            const int error = errno;
            ::pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
            throw LockFile::Failure("wait", error);
        }
    }
    ~LockWaitTimer() {
        ::timer_delete(timer_);
        ::pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    }
    LockWaitTimer(const LockWaitTimer&) = delete;
    LockWaitTimer& operator=(const LockWaitTimer&) = delete;

    // Signals from `from` on the monotonic clock (at once for a moment past); returns the errno of a failure, or 0.
    int arm(const timespec& from) {
        itimerspec when{};
        when.it_value = from;
        when.it_interval.tv_nsec = 10'000'000;
        return ::timer_settime(timer_, TIMER_ABSTIME, &when, nullptr) == 0 ? 0 : errno;
    }

  private:
    sigset_t savedMask_{};
    timer_t timer_{};
};

namespace {

int openLockFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw LockFile::Failure("open", errno);
    return fd;
}

// True when the lock was free and is now held; false when another holds it.
bool lockedAtOnce(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;
        if (errno != EINTR) throw LockFile::Failure("lock", errno);
    }
    return true;
}

}  // namespace

void LockFile::lockBefore(int fd, const timespec& deadline, LockWait* cancel) {
    LockWaitTimer timer;
    if (const int error = timer.arm(deadline)) throw Failure("wait", error);
    if (cancel && !cancel->enter(timer)) throw StillHeld();
    struct Leaving {
        LockWait* wait;
        LockWaitTimer& timer;
        ~Leaving() {
            if (wait) wait->leave(timer);
        }
    } leaving{cancel, timer};
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) throw Failure("lock", errno);
        if (reached(deadline) || (cancel && cancel->isCancelled())) throw StillHeld();
    }
}

LockFile::Failure::Failure(const char* step, int error)
    : std::system_error(error, std::generic_category(), step), step_(step) {}

LockFile::StillHeld::StillHeld() : Failure("wait", EWOULDBLOCK) {}

int LockFile::deadlineSignal() { return SIGRTMAX; }

LockFile::LockFile(const std::filesystem::path& file) {
    fd_ = openLockFile(file);
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        ::close(fd_);
        throw Failure("lock", error);
    }
}

LockFile::LockFile(const std::filesystem::path& file, std::chrono::milliseconds patience, LockWait* cancel) {
    const timespec deadline = after(std::max(patience, std::chrono::milliseconds(0)));
    fd_ = openLockFile(file);
    try {
        if (lockedAtOnce(fd_)) return;
        if (patience <= std::chrono::milliseconds(0)) throw StillHeld();
        lockBefore(fd_, deadline, cancel);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

LockFile::~LockFile() { ::close(fd_); }

bool LockWait::untilFree(const std::filesystem::path& file) {
    // Read-only, so that the folder's lock file is never made here; a share takes a shared lock on a file open for
    // reading.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return !isCancelled();
    struct Closing {
        int fd;
        ~Closing() { ::close(fd); }  // lets go of the shared lock too
    } closing{fd};
    LockWaitTimer timer;
    if (!enter(timer)) return false;
    bool free = true;
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
        if (isCancelled()) {
            free = false;
            break;
        }
    }
    leave(timer);
    return free;
}

bool LockWait::enter(LockWaitTimer& timer) {
    std::lock_guard guard(mutex_);
    if (cancelled_) return false;
    timers_.push_back(&timer);
    return true;
}

void LockWait::leave(LockWaitTimer& timer) {
    std::lock_guard guard(mutex_);
    std::erase(timers_, &timer);
}

void LockWait::cancel() {
    std::lock_guard guard(mutex_);
    cancelled_ = true;
    // Armed for a moment past, each timer signals at once and goes on until its wait has seen the cancel. Should one
    // fail, that wait still ends when the holder lets go (or at its deadline).
    for (LockWaitTimer* timer : timers_) timer->arm(monotonicNow());
}

bool LockWait::isCancelled() const {
    std::lock_guard guard(mutex_);
    return cancelled_;
}

}  // namespace drovane
