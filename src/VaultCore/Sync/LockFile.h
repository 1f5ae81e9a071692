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
#include <filesystem>
#include <system_error>

namespace drovane {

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
    // throws StillHeld when it still holds the lock then. Other signals do not end the wait early.
    LockFile(const std::filesystem::path& file, std::chrono::milliseconds patience);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace drovane
