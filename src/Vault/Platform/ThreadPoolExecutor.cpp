#include "Platform/ThreadPoolExecutor.h"

#include <QMetaObject>
#include <memory>

namespace drovane {

ThreadPoolExecutor::ThreadPoolExecutor(int threads) {
    if (threads > 0) pool_.setMaxThreadCount(threads);
}

ThreadPoolExecutor::~ThreadPoolExecutor() { pool_.waitForDone(); }

void ThreadPoolExecutor::submit(Job job) {
    auto finish = std::make_shared<std::function<void()>>(std::move(job.finish));
    auto work = std::move(job.work);
    int priority = job.priority == WorkPriority::userInitiated ? 1 : 0;
    pool_.start(
        [this, work = std::move(work), finish]() mutable {
            work();
            QMetaObject::invokeMethod(
                &receiver_, [finish] { (*finish)(); }, Qt::QueuedConnection);
        },
        priority);
}

}  // namespace drovane
