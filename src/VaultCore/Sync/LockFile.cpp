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

// A timer of the calling thread that signals it from `deadline` on, again every few milliseconds until it goes: a
// signal that lands just before flock starts waiting is followed by one that finds it waiting. Unblocks the signal in
// this thread meanwhile. A signal still pending when the timer goes is delivered as the deletion returns, to the
// handler that does nothing, so it interrupts no later call.
class DeadlineTimer {
  public:
    explicit DeadlineTimer(const timespec& deadline) {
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
        itimerspec when{};
        when.it_value = deadline;
        when.it_interval.tv_nsec = 10'000'000;
        if (::timer_settime(timer_, TIMER_ABSTIME, &when, nullptr) != 0) {
            const int error = errno;
            release();
            throw LockFile::Failure("wait", error);
        }
    }
    ~DeadlineTimer() { release(); }
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  private:
    void release() {
        ::timer_delete(timer_);
        ::pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    }

    sigset_t savedMask_{};
    timer_t timer_{};
};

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

void lockBefore(int fd, const timespec& deadline) {
    DeadlineTimer timer(deadline);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) throw LockFile::Failure("lock", errno);
        if (reached(deadline)) throw LockFile::StillHeld();
    }
}

}  // namespace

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

LockFile::LockFile(const std::filesystem::path& file, std::chrono::milliseconds patience) {
    const timespec deadline = after(std::max(patience, std::chrono::milliseconds(0)));
    fd_ = openLockFile(file);
    try {
        if (lockedAtOnce(fd_)) return;
        if (patience <= std::chrono::milliseconds(0)) throw StillHeld();
        lockBefore(fd_, deadline);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

LockFile::~LockFile() { ::close(fd_); }

}  // namespace drovane
