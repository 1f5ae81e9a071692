#pragma once
// A session (SessionRig: real vault folders in a temporary home, virtual time, background work run by hand) whose
// synchroniser is the real SyncCoordinator, with a network monitor the test drives, a fixed wall clock, the heads-up
// announcements collected, and a folder remote in a temporary folder.
//
//     CoordinatorRig rig;
//     rig.startUnlocked();                           // vault made, session started and unlocked
//     rig.coordinator().apply(rig.folderRemote(), std::nullopt, true);
//     rig.settle();                                  // the requested run: scheduled call, work, completion
//
// Single-threaded; one rig per test.

#include <QString>
#include <string>
#include <vector>

#include "SessionRig.h"
#include "Support/TempDir.h"
#include "Sync/NetworkMonitor.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncCoordinator.h"

namespace drovane::test {

class CoordinatorRig : public SessionRig {
  public:
    struct Announcement {
        QString title, detail;
        double seconds = 0;
        bool operator==(const Announcement&) const = default;
    };
    // Starts the session with a SyncCoordinator (once).
    SyncCoordinator& startCoordinator();
    // A vault in the default workspace, the session started and unlocked.
    SyncCoordinator& startUnlocked();
    SyncCoordinator& coordinator() { return *coordinator_; }

    // Runs what is due now on the virtual clock, then every background job and its completion.
    void settle();
    // A folder remote below a temporary folder of the rig (the same every call).
    RemoteConfig folderRemote() const { return RemoteConfig::folder(remoteRoot_ / "vault"); }
    std::filesystem::path remoteFolder() const { return remoteRoot_ / "vault"; }

    NetworkMonitor network;
    // What startCoordinator() gives the session as its writer (none: it writes on the calling thread).
    Executor* writer = nullptr;
    Timestamp wallClock = 1'700'000'000;  // what the coordinator reads as the current time
    std::vector<Announcement> announcements;

  private:
    TempDir remoteRoot_;
    SyncCoordinator* coordinator_ = nullptr;  // owned by the session
};

}  // namespace drovane::test
