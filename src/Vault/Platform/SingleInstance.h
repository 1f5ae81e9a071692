#pragma once
// One running copy of the program per support folder. The first copy holds the instance lock (InstanceLock) on
// "instance.lock" in that folder for its whole life (the kernel drops it however the process ends, so a crashed
// copy never blocks the next, and the updater learns from it when the program has quit) and listens on the local
// socket "instance.sock" beside it. A later copy finds the lock taken, asks the first over the socket to show its
// main window, and ends.
//
// The folder is private to the user (0700), and the socket is made for the user only. A connection sends the line
// "show" and may follow it with "from <its executable>"; it is answered "ok" and "running <this executable>". Copies
// from before the executables were named send and read the first line alone, so either side may be older: an older
// running copy answers "ok" and closes, an older later copy reads "ok" and goes. Main thread only; the listening
// side needs the Qt event loop.

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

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

    // Takes the lock in `folder` (created, 0700, when missing) and starts listening; a later copy is told this
    // process's executable. A socket file left by a copy that ended is replaced. Never throws.
    static Claim claim(const std::filesystem::path& folder);

    struct Answer {
        bool shown = false;  // the running copy confirmed that it shows its main window
        // The executable of the running copy, when it named one (an older copy does not).
        std::optional<std::filesystem::path> runningExecutable;
    };
    // Asks the copy holding the lock in `folder` to show its main window, telling it that `executable` asks. Retries
    // while that copy has not started listening yet; waits at most `timeoutMilliseconds` in all.
    static Answer askRunningToShow(const std::filesystem::path& folder, int timeoutMilliseconds,
                                   const std::filesystem::path& executable);

    // This process's executable as Linux names it now (a file installed again since the start carries
    // " (deleted)"); empty when it cannot be read.
    static std::filesystem::path thisExecutable();

    ~SingleInstance() override;

    // Whether the socket is listening (false when it could not be made: later copies then wait in vain and end).
    bool isListening() const;

  signals:
    // A later copy asked for the main window.
    void showRequested();
    // The later copy that asked named its executable (after showRequested).
    void askedFrom(const std::filesystem::path& executable);

  private:
    SingleInstance(InstanceLock lock, const std::filesystem::path& socketPath);
    void serve();

    InstanceLock lock_;
    QLocalServer* server_;
};

}  // namespace drovane
