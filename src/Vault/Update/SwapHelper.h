#pragma once
// The detached helper that puts a staged update in place of the installed folder once the running program has
// quit, and starts the new program. It is this very program started again under the name "drovane-swap" (main()
// hands such a start to runIfAsked before anything else), in a session of its own with nothing of ours but the
// environment, so it outlives the application:
//
//   1. It waits, at most `quitWaitSeconds`, for the instance lock (the program holds it until it ends). If the
//      program does not quit in time, it removes the staged folder and gives up: nothing changes.
//   2. Holding the lock, it exchanges the staged folder and the installed folder in one step (renameat2 with
//      RENAME_EXCHANGE), so there is no moment without a whole installation in place, whenever the helper is
//      killed. The staged folder's name then holds the previous version. It releases the lock and starts
//      <folder>/bin/drovane: the new version, or the old one again when the exchange failed.
//   3. It keeps the previous folder until the new program has started, which the program shows by taking the
//      instance lock; if the new program ends without taking it, a second exchange puts the previous folder back,
//      and it is started again. After 30 s of neither, the new program counts as started. Then the previous folder
//      goes.
//
// A helper killed on the way leaves a whole installation and, beside it, the other version under the staged name;
// removeLeftovers, at the next start of the program, finishes its work.
//
// Main thread; the helper itself runs on its own.

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "Platform/InstallLayout.h"

namespace drovane {

class SwapHelper {
  public:
    static constexpr double quitWaitSeconds = 30;
    static constexpr const char* programName = "drovane-swap";  // argv[0] of a helper

    // Starts the helper for `staged` (beside `installation`). The instance lock at `instanceLock` must be held by
    // the running program: otherwise the helper could not tell when it has quit, and this throws
    // UpdateError::installFailed. Throws VaultError::io when the helper cannot be started. The helper is not waited
    // for; destroying the object leaves it running.
    static SwapHelper launch(const std::filesystem::path& instanceLock, const InstallLayout& installation,
                             const std::filesystem::path& staged, double quitWaitSeconds = SwapHelper::quitWaitSeconds);

    // For main(), first thing: when the program was started as a helper (argv[0] is programName, then the lock, the
    // installed folder, the staged folder and the seconds to wait), runs the helper and answers its exit status;
    // otherwise nullopt, and the program goes on as itself.
    static std::optional<int> runIfAsked(int argc, char** argv);

    // Removes what an interrupted update left beside `installation`: staged folders (".Drovane-update-*": a new
    // version not yet in place, or the previous one after the exchange) and the previous folders of the helper of
    // earlier versions ("<folder>.previous-<number>"). Call it at start-up, holding the instance lock, before any
    // update is staged. Failures are ignored.
    static void removeLeftovers(const InstallLayout& installation) noexcept;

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
