#pragma once
// An exclusive advisory lock (flock) on a lock file, held from construction to destruction. flock locks belong to
// the open file description, so two threads of one process exclude each other just as two processes do, and on a
// network share (NFS, SMB) processes on other computers too. The file stays in place afterwards; each user words the
// errors of its own failures. A lock is only ever waited for, never taken from its holder.
//
// flock has no time limit of its own. A wait with patience blocks in flock as the endless wait does, so the lock is
// taken the moment its holder lets it go; at the deadline a timer of the waiting thread sends deadlineSignal to that
// thread alone, whose handler does nothing, so that flock returns EINTR. The handler is installed for the process at
// the first such wait, without SA_RESTART (which would resume the wait); the signal is unblocked in the waiting thread
// while it waits and is sent by nothing else.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace drovane {

class LockWait;
class LockWaitTimer;  // LockFile.cpp's

class LockFile {
  public:
    // Why the lock could not be taken: the step that failed ("open", "lock", or "wait" for the timer of a wait with
    // patience), with the system's error as code().
    class Failure : public std::system_error {
      public:
        Failure(const char* step, int error);
        const char* step() const { return step_; }

      private:
        const char* step_;
    };
    // Another holder kept the lock past the patience; step "wait", code EWOULDBLOCK.
    class StillHeld : public Failure {
      public:
        StillHeld();
    };

    // The real-time signal that ends a wait with patience (SIGRTMAX), claimed for the whole process.
    static int deadlineSignal();

    // Opens `file`, creating it with mode 0600 and never through a symbolic link, and waits for the lock for as long
    // as another holds it (a signal does not end the wait). Throws Failure, leaving nothing open.
    explicit LockFile(const std::filesystem::path& file);
    // The same, but waits at most `patience` (not at all when it is zero or less) for another holder to let go:
    // throws StillHeld when it still holds the lock then, or as soon as `cancel` (when given) is cancelled, from any
    // thread. Other signals do not end the wait early.
    LockFile(const std::filesystem::path& file, std::chrono::milliseconds patience, LockWait* cancel = nullptr);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

  private:
    // Blocks in flock until the lock is taken, `deadline` has passed or `cancel` is cancelled.
    static void lockBefore(int fd, const timespec& deadline, LockWait* cancel);

    int fd_ = -1;
};

// A wait on a lock file that another thread can end at once (a quit, a lock of the vault): a wait with patience for
// the lock (LockFile), or a wait for the lock to be free, for a caller that tries again the moment another holder lets
// go (a writer that stopped in the middle of its write, then went on). The latter blocks in flock for a shared lock,
// so it ends the moment the holder lets go, and lets go of it again at once: a writer after it waits no longer than
// that. A cancel signals each waiting thread with deadlineSignal, again every few milliseconds until its wait has seen
// it, so that one landing just before flock starts is followed by one that finds it waiting. Any number of threads
// may wait on one LockWait.
class LockWait {
  public:
    LockWait() = default;
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

    // Blocks until no one holds `file`'s lock (true) or until cancel() (false). A file that is not there, that cannot
    // be opened or locked (a share without locks) holds nobody back: true at once. Throws LockFile::Failure when the
    // wait cannot be set up.
    bool untilFree(const std::filesystem::path& file);
    // Any thread, any time: ends the wait in progress within milliseconds, and every later one at once.
    void cancel();
    bool isCancelled() const;

  private:
    friend class LockFile;
    // Takes the waiting thread's timer, which a cancel arms, for the wait about to block; false when cancelled
    // already. leave() gives it back once the wait has ended.
    bool enter(LockWaitTimer& timer);
    void leave(LockWaitTimer& timer);

    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::vector<LockWaitTimer*> timers_;  // the waiting threads', while they wait
};

}  // namespace drovane
