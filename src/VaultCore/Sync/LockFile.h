#pragma once
// An exclusive advisory lock (flock) on a lock file, held from construction to destruction. flock locks belong to
// the open file description, so two threads of one process exclude each other just as two processes do. The file
// stays in place afterwards; each user words the errors of its own failures.

#include <filesystem>
#include <system_error>

namespace drovane {

class LockFile {
  public:
    // Why the lock could not be taken: the step that failed ("open" or "lock"), with the system's error as code().
    class Failure : public std::system_error {
      public:
        Failure(const char* step, int error);
        const char* step() const { return step_; }

      private:
        const char* step_;
    };

    // Opens `file`, creating it with mode 0600 and never through a symbolic link, and waits for the lock (a signal
    // does not end the wait). Throws Failure, leaving nothing open.
    explicit LockFile(const std::filesystem::path& file);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace drovane
