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
// Single-threaded.

#include <cstddef>
#include <deque>

#include "Session/Executor.h"

namespace drovane::test {

class ManualExecutor : public Executor {
  public:
    // Jobs whose work has not run yet.
    size_t waiting() const { return waiting_.size(); }
    // Jobs whose work ran and whose completion has not.
    size_t finished() const { return finished_.size(); }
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
    std::deque<Job> waiting_;
    std::deque<Job> finished_;
};

}  // namespace drovane::test
