#include "Update/DownloadProgressRelay.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "Update/UpdateManager.h"

namespace drovane {

void DownloadProgressRelay::report(int64_t received, int64_t expected) {
    expected_ = expected;
    received_ = received;
    if (waiting_.exchange(true)) return;
    // The application object lives on the main thread for the whole run; the manager may not.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
}

void DownloadProgressRelay::deliver() {
    waiting_ = false;
    if (manager_) manager_->applyProgress(received_, expected_);
}

}  // namespace drovane
