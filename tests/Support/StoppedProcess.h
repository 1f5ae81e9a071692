#pragma once
// A child process that runs a test's code and stops (SIGSTOP) where that code says: how a test holds a writer in the
// middle of its write, as a computer that hangs or is suspended there would, keeping whatever locks it took.
//
//   StoppedProcess writer([&](const StoppedProcess::Stop& stop) {
//       AtomicFile::ScopedWriteHook hook([&](const auto&) { stop(); });
//       FolderStore(root).put(path, data, std::nullopt);  // stops holding the folder's lock
//       return 0;
//   });
//   ASSERT_TRUE(writer.stopped()) << writer.exitStatus();
//   ...                                                   // the child stays stopped meanwhile
//   EXPECT_EQ(writer.resumeAndWait(), 0);                 // it finishes the put and ends
//
// Fork it while the test process runs no other thread: the child goes on with a copy of this one.

#include <sys/types.h>

#include <functional>

namespace drovane::test {

class StoppedProcess {
  public:
    // Stops the calling child process until the test resumes it; later calls do nothing.
    using Stop = std::function<void()>;

    // Forks a child that runs `body` and ends with what it returns (70 when it throws). Returns once the child has
    // stopped at its stop or has ended, whichever comes first.
    explicit StoppedProcess(std::function<int(const Stop& stop)> body);
    // A child still there is killed (SIGKILL) and reaped.
    ~StoppedProcess();
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    // Whether the child is stopped at its stop.
    bool stopped() const { return stopped_; }
    // Lets a stopped child go on and waits until it ends; returns its exit status (as exitStatus()).
    int resumeAndWait();
    // The exit status of a child that ended: 0 to 255, or -1 while it has not ended or when a signal ended it.
    int exitStatus() const { return exitStatus_; }

  private:
    void waitForChange(int options);

    pid_t pid_ = -1;
    bool stopped_ = false;
    bool reaped_ = false;
    int exitStatus_ = -1;
};

}  // namespace drovane::test
