#pragma once
// The detached helper that puts a staged update in place of the installed folder once the running program has
// quit, and starts the new program. It is a small /bin/sh script (flock and stat from util-linux and coreutils),
// started in a session of its own with nothing of ours but the environment, so it outlives the application:
//
//   1. It waits, at most `quitWaitSeconds`, for the instance lock (the program holds it until it ends). If the
//      program does not quit in time, it removes the staged folder and gives up: nothing changes.
//   2. Holding the lock, it renames the installed folder to "<folder>.previous-<its pid>" and the staged folder to
//      the installed folder's name (the second rename failing puts the first back), removes what is left of the
//      staged folder, releases the lock, and starts <folder>/bin/drovane: the new version, or the old one again.
//   3. It keeps the previous folder until the new program has started, which the program shows by taking the
//      instance lock; if the new program ends without taking it, the previous folder goes back in place and is
//      started again. After 30 s of neither, the new program counts as started. Then the previous folder goes.
//
// Main thread; the helper itself runs on its own.

#include <sys/types.h>

#include <filesystem>

#include "Platform/InstallLayout.h"

namespace drovane {

class SwapHelper {
  public:
    static constexpr double quitWaitSeconds = 30;

    // Starts the helper for `staged` (beside `installation`). The instance lock at `instanceLock` must be held by
    // the running program: otherwise the helper could not tell when it has quit, and this throws
    // UpdateError::installFailed. Throws VaultError::io when the helper cannot be started. The helper is not waited
    // for; destroying the object leaves it running.
    static SwapHelper launch(const std::filesystem::path& instanceLock, const InstallLayout& installation,
                             const std::filesystem::path& staged, double quitWaitSeconds = SwapHelper::quitWaitSeconds);

    // Stops the helper (it cannot have swapped anything while the program holds the lock) and removes the staged
    // folder. Call it at most once, while the program still holds the lock.
    void cancel();

    pid_t processID() const { return pid_; }

  private:
    SwapHelper(pid_t pid, std::filesystem::path staged) : pid_(pid), staged_(std::move(staged)) {}

    pid_t pid_;
    std::filesystem::path staged_;
};

}  // namespace drovane
