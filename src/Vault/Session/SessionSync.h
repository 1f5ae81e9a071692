#pragma once
// What the session tells its synchroniser, and the little it asks of it. The program's SyncCoordinator implements
// this; the session owns it (VaultSession::Services::makeSync) and calls it on the main thread only:
//
//   vaultUnlocked(store)  after every successful unlock, creation or connection, once the item lists are reloaded;
//                         followed by requestSync("unlock", "create" or "connect", 0)
//   vaultLocked()         at every lock, right after the store's keys were wiped, and at every workspace switch
//   requestSync(..., 2)   after an item or a category was saved or deleted
//   check(...)            connecting to a WebDAV or S3 vault tries the remote first
//   apply(...)            a connected vault gets the configuration it was cloned from
//   selection(), updateSelection(...)
//                         deleting a category drops its id from the selection's excluded categories
//
// The synchroniser refers back to the session (its state, store(), reload(), setLastError()) but never owns it.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Session/Outcome.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncSelection.h"

namespace drovane {

class VaultStore;

class SessionSync {
  public:
    virtual ~SessionSync() = default;

    // The vault is open and unlocked: load its sync configuration and selection. Requests no sync by itself.
    virtual void vaultUnlocked(const std::shared_ptr<VaultStore>& store) = 0;
    // The vault was locked or left: forget its configuration and selection; a run in flight must not publish.
    virtual void vaultLocked() = 0;
    // Asks for a sync `delaySeconds` from now (0: at once), replacing a pending request. `reason` names the
    // trigger for diagnostics only. Ignored while nothing is unlocked or no remote is configured.
    virtual void requestSync(std::string_view reason, double delaySeconds) = 0;

    // What this computer synchronises (the default selection while locked).
    virtual SyncSelection selection() const = 0;
    // Stores and publishes a new selection; reports its own failures in the session's lastError.
    virtual void updateSelection(const SyncSelection& selection) = 0;

    // Tries a method before it is used: reachable, signed in, conditional writes enforced. `done` gets the result's
    // sentences or the failure (later, on the main thread). Stores nothing.
    virtual void check(const RemoteConfig& config, const std::optional<std::string>& typedSecret,
                       std::function<void(Outcome<QString>)> done) = 0;
    // Stores `config` (and `secret` when present and not empty) in the unlocked vault and asks for a sync at once.
    // Throws the store's errors (VaultError::locked without an unlocked vault).
    virtual void apply(const RemoteConfig& config, const std::optional<std::string>& secret, bool resetState) = 0;
};

}  // namespace drovane
