#pragma once
// One running copy of the program per support folder. The first copy holds the instance lock (InstanceLock) on
// "instance.lock" in that folder for its whole life (the kernel drops it however the process ends, so a crashed
// copy never blocks the next, and the updater learns from it when the program has quit) and listens on the local
// socket "instance.sock" beside it. A later copy finds the lock
// taken, asks the first over the socket to show its main window, and ends.
//
// The folder is private to the user (0700), and the socket is made for the user only; a connection may send one
// short line, "show", and is answered "ok" and closed. Main thread only; the listening side needs the Qt event loop.

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

#include "Platform/InstanceLock.h"

class QLocalServer;

namespace drovane {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* lockFileName =
        "instance.lock";  // AppIdentity::instanceLockURL() in the support folder
    static constexpr const char* socketFileName = "instance.sock";

    struct Claim {
        std::unique_ptr<SingleInstance> instance;  // this process is the first: keep it for the program's life
        bool anotherRuns = false;                  // another process holds the lock
        QString error;                             // neither: the lock could not be taken (the text says why)
    };

    // Takes the lock in `folder` (created, 0700, when missing) and starts listening. A socket file left by a copy
    // that ended is replaced. Never throws.
    static Claim claim(const std::filesystem::path& folder);

    // Asks the copy holding the lock in `folder` to show its main window. Retries while that copy has not started
    // listening yet; true when it confirmed within `timeoutMilliseconds`.
    static bool askRunningToShow(const std::filesystem::path& folder, int timeoutMilliseconds);

    ~SingleInstance() override;

    // Whether the socket is listening (false when it could not be made: later copies then wait in vain and end).
    bool isListening() const;

  signals:
    // A later copy asked for the main window.
    void showRequested();

  private:
    SingleInstance(InstanceLock lock, const std::filesystem::path& socketPath);
    void serve();

    InstanceLock lock_;
    QLocalServer* server_;
};

}  // namespace drovane
