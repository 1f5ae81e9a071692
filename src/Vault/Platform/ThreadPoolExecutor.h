#pragma once
// The program's Executor: work runs on a pool of its own (user-initiated work is taken before utility work), long
// waits on a second pool that starts each at once, and each result is posted back to the thread that created the
// executor, which must be the main thread. Destroying the executor waits for the work that has started (a long
// wait's owner has ended it by then); results not yet delivered are then dropped.

#include <QObject>
#include <QThreadPool>

#include "Session/Executor.h"

namespace drovane {

class ThreadPoolExecutor : public Executor {
  public:
    // `threads` at most (0: as many as the processor runs at once). With one, the work runs in the order given
    // (within a priority) and the results come back in that order.
    explicit ThreadPoolExecutor(int threads = 0);
    ~ThreadPoolExecutor() override;

  protected:
    void submit(Job job) override;

  private:
    QObject receiver_;   // lives on the main thread; results are posted to it
    QThreadPool waits_;  // long waits, each on a thread of its own
    QThreadPool pool_;   // declared last so that it is destroyed (and waited for) first
};

}  // namespace drovane
