#pragma once
// An Executor for tests: nothing runs until the test says so, and everything runs on the test's own thread. Jobs
// wait in the order they were submitted; runWork() runs the oldest waiting job's work, deliver() hands the oldest
// finished job's outcome to its completion. Between the two the test can act as the main thread would while the
// work is in flight (lock the vault during a sync, start another request, ...).
//
//     ManualExecutor background;
//     session.unlock("pw");          // submits the key derivation
//     EXPECT_TRUE(session.busy());
//     background.runAll();           // work, then completion
//
// Single-threaded, but for long waits (WorkPriority::longWait): they block on something outside the test (another
// process's lock), so each runs at once on a thread of its own, as the program's executor runs it, and its completion
// joins the finished jobs when its work returns, delivered as theirs are.

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Session/Executor.h"

namespace drovane::test {

class ManualExecutor : public Executor {
  public:
    ManualExecutor() = default;
    // Waits for the long waits' threads: their owners have ended them by then, as the program's do.
    ~ManualExecutor() override;
    ManualExecutor(const ManualExecutor&) = delete;
    ManualExecutor& operator=(const ManualExecutor&) = delete;

    // Jobs whose work has not run yet.
    size_t waiting() const { return waiting_.size(); }
    // Jobs whose work ran and whose completion has not.
    size_t finished() const;
    // Long waits whose work has not returned yet.
    size_t longWaits() const { return longWaits_; }
    // The priority the oldest waiting job was submitted with. Needs a waiting job.
    WorkPriority nextPriority() const;

    // Runs the oldest waiting job's work. Needs a waiting job.
    void runWork();
    // Runs the oldest finished job's completion. Needs a finished job.
    void deliver();
    // runWork() then deliver() for the oldest waiting job.
    void runNext();
    // Runs and delivers until nothing waits or is finished, including jobs that completions submit.
    void runAll();

  protected:
    void submit(Job job) override;

  private:
    // The oldest finished job, taken out; false when there is none.
    bool takeFinished(Job& job);

    std::deque<Job> waiting_;
    mutable std::mutex finishedMutex_;  // long waits finish on their threads
    std::deque<Job> finished_;
    std::atomic<size_t> longWaits_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace drovane::test
