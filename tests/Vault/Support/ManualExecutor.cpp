/*
 * Waiting jobs sit in one deque and run only when the test calls; finished jobs sit in a second
 * deque under a mutex, because long-wait threads push there too. Every completion, a long wait's
 * included, runs on the thread that calls deliver() or runAll().
 */
#include "ManualExecutor.h"

#include <stdexcept>

namespace drovane::test {

ManualExecutor::~ManualExecutor() {
    for (std::thread& thread : threads_) thread.join();
}

size_t ManualExecutor::finished() const {
    std::lock_guard guard(finishedMutex_);
    return finished_.size();
}

WorkPriority ManualExecutor::nextPriority() const {
    // Calling with nothing waiting is a test error, reported as a logic_error.
    if (waiting_.empty()) throw std::logic_error("ManualExecutor: no job is waiting");
    return waiting_.front().priority;
}

void ManualExecutor::runWork() {
    if (waiting_.empty()) throw std::logic_error("ManualExecutor: no job is waiting");
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    job.work();
    std::lock_guard guard(finishedMutex_);
    finished_.push_back(std::move(job));
}

bool ManualExecutor::takeFinished(Job& job) {
    std::lock_guard guard(finishedMutex_);
    if (finished_.empty()) return false;
    job = std::move(finished_.front());
    finished_.pop_front();
    return true;
}

void ManualExecutor::deliver() {
    Job job{};
    if (!takeFinished(job)) throw std::logic_error("ManualExecutor: no job has finished");
    job.finish();
}

void ManualExecutor::runNext() {
    runWork();
    deliver();
}

void ManualExecutor::runAll() {
    for (;;) {
        // Finished completions go first, so one that submits more work queues it before the next
        // waiting job runs. Long waits still in flight are not waited for.
        if (Job job{}; takeFinished(job))
            job.finish();
        else if (!waiting_.empty())
            runNext();
        else
            return;
    }
}

void ManualExecutor::submit(Job job) {
    if (job.priority != WorkPriority::longWait) {
        waiting_.push_back(std::move(job));
        return;
    }
    // Counted before the thread starts, so longWaits() includes it at once; it is decremented only
    // after the job joins the finished deque.
    ++longWaits_;
    threads_.emplace_back([this, job = std::move(job)]() mutable {
        job.work();
        std::lock_guard guard(finishedMutex_);
        finished_.push_back(std::move(job));
        --longWaits_;
    });
}

}  // namespace drovane::test
