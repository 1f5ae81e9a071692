#include "ManualExecutor.h"

#include <stdexcept>

namespace drovane::test {

WorkPriority ManualExecutor::nextPriority() const {
    if (waiting_.empty()) throw std::logic_error("ManualExecutor: no job is waiting");
    return waiting_.front().priority;
}

void ManualExecutor::runWork() {
    if (waiting_.empty()) throw std::logic_error("ManualExecutor: no job is waiting");
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    job.work();
    finished_.push_back(std::move(job));
}

void ManualExecutor::deliver() {
    if (finished_.empty()) throw std::logic_error("ManualExecutor: no job has finished");
    Job job = std::move(finished_.front());
    finished_.pop_front();
    job.finish();
}

void ManualExecutor::runNext() {
    runWork();
    deliver();
}

void ManualExecutor::runAll() {
    while (!waiting_.empty() || !finished_.empty()) {
        if (!finished_.empty())
            deliver();
        else
            runNext();
    }
}

void ManualExecutor::submit(Job job) { waiting_.push_back(std::move(job)); }

}  // namespace drovane::test
