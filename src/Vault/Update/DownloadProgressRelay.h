#pragma once
// Carries a download's progress from the background thread that receives the archive to the update manager on the
// main thread. A report posts one main-thread call unless one is already waiting; the waiting call then delivers
// the latest count, so a fast download does not queue one call per network read. Made on the main thread; report()
// may be called from any thread, also after the manager is gone (the reports are then dropped).

#include <QPointer>
#include <atomic>
#include <cstdint>
#include <memory>

namespace drovane {

class UpdateManager;

class DownloadProgressRelay : public std::enable_shared_from_this<DownloadProgressRelay> {
  public:
    explicit DownloadProgressRelay(UpdateManager* manager) : manager_(manager) {}

    // Bytes received so far, and the length the server declared (-1 when none).
    void report(int64_t received, int64_t expected);

  private:
    void deliver();

    QPointer<UpdateManager> manager_;  // read on the main thread only
    std::atomic<int64_t> received_ = 0;
    std::atomic<int64_t> expected_ = -1;
    std::atomic<bool> waiting_ = false;
};

}  // namespace drovane
