#pragma once
// Merges an open local vault with its remote copy. One sync() is up to three runs; each run is one round that
// reconciles the header and every item with compare-and-swap writes on both sides and commits the remote vault with
// one conditional write of "manifest.vman", after which the local vault adopts the round's manifest and sync state.
// A round that loses a race anywhere leaves the other device's commit intact and the sync runs another round, which
// starts from what the failed round already transferred.
//
// The engine reaches the vault only through VaultStore and the remote only through RemoteStore; it starts no thread
// and has one remote call in flight at a time. One engine serves one sync() call.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Crypto/SecureBytes.h"
#include "Model/Manifest.h"
#include "Model/Timestamp.h"
#include "Store/VaultStore.h"
#include "Sync/RemoteStore.h"
#include "Sync/SyncFilter.h"
#include "Sync/SyncReport.h"
#include "Sync/SyncState.h"
#include "UUID.h"

namespace drovane {

class SyncEngine {
  public:
    // The most runs one sync() makes.
    static constexpr int maxRounds = 3;

    // Keeps the three collaborators; touches nothing.
    SyncEngine(std::shared_ptr<VaultStore> store, std::shared_ptr<RemoteStore> remote,
               std::shared_ptr<const SyncFilter> filter = std::make_shared<SyncEverything>());

    // One synchronisation. VaultError::locked (and no remote call) when the store is locked. A lost race
    // (SyncError::conflict) starts another run, at most maxRounds in all; the last conflict, and every other error
    // at once, is thrown unchanged after the working sync state has been saved. On success the local manifest and
    // "sync.json" hold the committed round's outcome. An item whose remote copy is damaged, missing or older than the
    // remote manifest says, and that this computer may not replace, is passed over and named in the report
    // (SyncReport::unapplied), and in the committed sync state with why (SyncState::passedOver), while the rest of the
    // vault syncs. One it replaces with a copy older than the remote manifest lists is named too, with what the remote
    // held in its place (SyncReport::publishedOlder). A remote manifest that does not verify beside a header this
    // computer holds (or one of this vault its own supersedes) is damaged: the round puts a manifest in its place,
    // built from the remote item files that open and this computer's items, at a generation above every one this
    // computer has seen. Beside another vault's header it is that vault's: VaultError::corruptManifest; beside a newer
    // header of this vault: SyncError::damagedManifestBesideNewerHeader. Neither writes anything.
    SyncReport sync();

    // Makes `into` a copy of the remote vault and returns it open and unlocked with its first sync state. An item file
    // that does not open as its item (damaged, or another item's) is left out, as a sync passes it over, and so is an
    // item the manifest lists without a file: the first sync state records each as passed over (SyncState::passedOver,
    // damaged or missing), the first sync names it, and takes a good copy once one is published. One older than the
    // manifest lists (put back on its own) is taken and listed at its own version, so that it reads; the first sync
    // names it, and takes the newer copy once one is published. Fails with
    // VaultError::io("A vault already exists at <path>") when `into` holds a vault; SyncError::notFound when the
    // remote has no header or manifest; VaultError::corruptHeader when the header is not the one the manifest
    // names; SyncError::damagedManifestWhileConnecting when the header takes the password and the manifest does not
    // verify; "rename: <reason>" when `into` holds other files; the unlock's errors for a wrong password. On any
    // failure nothing of the call is left behind: neither its hidden staging folder nor the new vault. The vault
    // stamps with `clock`.
    static std::shared_ptr<VaultStore> bootstrap(RemoteStore& remote, const std::filesystem::path& into,
                                                 const SecureBytes& password, const UUID& deviceID,
                                                 WallClock clock = now);

  private:
    struct Tally;
    struct StateBox;
    struct Outcome;
    struct Download;
    class Round;

    // A remote item object as checked, with the overview its check decoded.
    struct FetchedItem {
        RemoteObject object;
        ItemFile::DecodedOverview decoded;
    };

    SyncReport run(Tally& tally, StateBox& stateBox);
    Outcome round(Tally& tally, StateBox& stateBox);
    Outcome initialPush(Tally& tally, SyncState state);
    // Checks a remote object as a file of item `id` of this vault; the store's errors pass through.
    ItemFile::DecodedOverview checkFetched(const UUID& id, const RemoteObject& object);
    // A joining computer may meet a header that the manifest does not name yet (another computer is between sending
    // it and committing it) or a read cut short by a write: it downloads again, pausing a little longer each time,
    // up to joinAttempts downloads.
    static constexpr int joinAttempts = 5;
    static Download downloadSettled(RemoteStore& remote);
    static Download downloadAll(RemoteStore& remote);

    std::shared_ptr<VaultStore> store_;
    std::shared_ptr<RemoteStore> remote_;
    std::shared_ptr<const SyncFilter> filter_;
};

}  // namespace drovane
