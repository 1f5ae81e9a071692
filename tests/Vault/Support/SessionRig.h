#pragma once
// A VaultSession over real vault folders in a temporary home: $HOME and the XDG folders point into it, so the support
// folder, the workspaces, the user defaults and the Trash are the test's own. Key derivation is cheap, background
// work waits for the test (ManualExecutor), Touch ID runs over the software key store, the synchroniser records
// what it is told, copies go to a fake clipboard on the rig's virtual time and typing to a recording typer.
//
//     SessionRig rig;
//     rig.makeVault(rig.defaultVault());      // prepare folders and defaults first
//     VaultSession& session = rig.start();    // then make the session
//     rig.unlock();                           // unlock and run the key derivation
//
// Single-threaded; one rig per test (the environment is restored when it goes away).

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "FakeClipboard.h"
#include "ManualExecutor.h"
#include "Platform/UserDefaults.h"
#include "RecordingSync.h"
#include "RecordingTyper.h"
#include "Session/AppSettings.h"
#include "Session/Clipboard.h"
#include "Session/VaultSession.h"
#include "Support/EnvironmentGuard.h"
#include "Support/SoftwareHardwareKeyStore.h"
#include "Support/TempDir.h"
#include "VirtualScheduler.h"

namespace drovane {
class SyncCoordinator;
// Prints a state by its name in test failures.
void PrintTo(VaultSession::State state, std::ostream* out);
}  // namespace drovane

namespace drovane::test {

class SessionRig {
  public:
    static inline const std::string masterPassword = "correct horse battery staple";

    SessionRig();
    ~SessionRig();

    // Makes the session (once); `adjust` may add to what the rig gives (idle time, session events).
    VaultSession& start();
    VaultSession& start(const std::function<void(VaultSession::Services&)>& adjust);
    // Makes the session (once) with the program's own synchroniser, a SyncCoordinator on the rig's time and
    // background work, in place of the recording one (sync() is then unusable).
    SyncCoordinator& startWithCoordinator();
    VaultSession& session() { return *session_; }
    // What the session's synchroniser was told; null before start().
    RecordingSync& sync() { return *sync_; }

    // A locked vault at `folder`, made with the cheap key derivation.
    void makeVault(const std::filesystem::path& folder, const std::string& password = masterPassword);
    // session().unlock(password), then the background work and its completion.
    void unlock(const std::string& password = masterPassword);
    // A vault in the default workspace, the session started and unlocked, and what the synchroniser was told so
    // far forgotten.
    VaultSession& startUnlocked();
    // Spoils the sealed details of an item of the session's store: its overview still opens, its details no longer.
    void spoilDetails(const UUID& id);

    std::filesystem::path dataHome() const { return home_ / "data"; }
    std::filesystem::path defaultVault() const;  // AppIdentity::defaultVaultURL() in this home
    std::filesystem::path workspacesFolder() const;
    std::filesystem::path trash() const { return dataHome() / "Trash"; }

  private:
    TempDir home_;
    EnvironmentGuard environment_;

  public:
    UserDefaults defaults{home_ / "defaults.json"};
    AppSettings settings{defaults};
    VirtualScheduler time;
    ManualExecutor background;
    SoftwareHardwareKeyStore hardware;
    HardwareKeyStore* hardwareKeys = &hardware;  // what start() hands the session
    FakeClipboard fakeClipboard;
    ClipboardAccess* clipboardAccess = &fakeClipboard;  // the clipboard start() gives the session's Clipboard
    RecordingTyper typer;
    // What start() hands the session, and a coordinator rig its coordinator, for building remote stores (none:
    // RemoteConfig::makeStore).
    decltype(VaultSession::Services::makeRemoteStore) makeRemoteStore;

  private:
    std::unique_ptr<Clipboard> clipboard_;
    RecordingSync* sync_ = nullptr;  // owned by the session
    std::unique_ptr<VaultSession> session_;
};

// Saves through `session` and answers whether the item was written. The session must write on the calling thread
// (no writer, as in the rigs), so the answer is there when save() returns.
bool saved(VaultSession& session, const ItemOverview& overview, const ItemDetails& details);

}  // namespace drovane::test
