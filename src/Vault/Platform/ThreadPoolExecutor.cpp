#include "Platform/ThreadPoolExecutor.h"

#include <QMetaObject>
#include <memory>

namespace drovane {

namespace {
// Far more than the program waits for at once (one sync folder's writer): a wait never queues behind another.
constexpr int longWaitThreads = 16;
}  // namespace

ThreadPoolExecutor::ThreadPoolExecutor(int threads) {
    if (threads > 0) pool_.setMaxThreadCount(threads);
    waits_.setMaxThreadCount(longWaitThreads);
}

ThreadPoolExecutor::~ThreadPoolExecutor() {
    pool_.waitForDone();
    waits_.waitForDone();
}

void ThreadPoolExecutor::submit(Job job) {
    auto finish = std::make_shared<std::function<void()>>(std::move(job.finish));
    auto work = std::move(job.work);
    int priority = job.priority == WorkPriority::userInitiated ? 1 : 0;
    QThreadPool& pool = job.priority == WorkPriority::longWait ? waits_ : pool_;
    pool.start(
        [this, work = std::move(work), finish]() mutable {
            work();
            QMetaObject::invokeMethod(
                &receiver_, [finish] { (*finish)(); }, Qt::QueuedConnection);
        },
        priority);
}

}  // namespace drovane
