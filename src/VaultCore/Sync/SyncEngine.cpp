#include "Sync/SyncEngine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "Crypto/KeySlot.h"
#include "Crypto/VaultKeys.h"
#include "Model/ItemFileHeader.h"
#include "Model/JSONCoding.h"
#include "Model/ManifestFile.h"
#include "Model/Timestamp.h"
#include "Model/VaultHeader.h"
#include "Store/AtomicFile.h"
#include "Sync/AscendingLookup.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

namespace drovane {

// The counts of one sync, shared by its runs. The round may run inside a batch body on another thread, hence the
// lock; it is held for one copy or one change only.
struct SyncEngine::Tally {
    SyncReport value() const {
        std::lock_guard guard(lock);
        return value_;
    }
    template <class Change>
    void change(Change&& change) {
        std::lock_guard guard(lock);
        change(value_);
    }

  private:
    mutable std::mutex lock;
    SyncReport value_;
};

// The working sync state handed from one run to the next, and saved when the sync gives up.
struct SyncEngine::StateBox {
    std::optional<SyncState> stored() const {
        std::lock_guard guard(lock);
        return stored_;
    }
    void store(SyncState state) {
        std::lock_guard guard(lock);
        stored_ = std::move(state);
    }
    // Saves the state held in the vault, which takes it once it is written; the box then holds none.
    void saveTo(VaultStore& store) {
        std::lock_guard guard(lock);
        if (!stored_) return;
        store.saveSyncState(std::move(*stored_));
        stored_.reset();
    }

  private:
    mutable std::mutex lock;
    std::optional<SyncState> stored_;
};

// What one round hands to its run: the report so far, the manifest the local vault adopts and the state it keeps.
struct SyncEngine::Outcome {
    SyncReport report;
    Manifest manifest;
    SyncState state;
    // The remote paths of the items kept on this computer: the round never looked at their remote objects, so an
    // upload to one that the state does not record stays noted.
    std::set<std::string> unsettled;
};

namespace {

std::set<std::string> pathsOf(const std::map<std::string, uint64_t>& localOnly) {
    std::set<std::string> paths;
    for (const auto& [key, version] : localOnly)
        if (std::optional<UUID> id = UUID::parse(key)) paths.insert(RemotePaths::item(*id));
    return paths;
}

}  // namespace

namespace {

bool isLocked(const std::exception& error) {
    auto vaultError = dynamic_cast<const VaultError*>(&error);
    return vaultError && vaultError->kind() == VaultError::Kind::locked;
}

// How often a remote object that fails its check is read again before it counts as damaged.
constexpr int maximumReads = 5;

// Reads `path` and hands the object (nullopt when absent) to `check`, returning what it returns. An object that
// fails the check with a VaultError is read again: while another computer replaces an object, some servers serve a
// partial body. Only the same bytes failing twice, or maximumReads failed reads, count as damage, and then the
// check's error is thrown. A locked vault is never retried. Reads that keep changing pause a little longer each time.
template <class Check>
auto readChecked(RemoteStore& remote, const std::string& path, Check&& check) {
    std::optional<Bytes> failedBytes;
    for (int read = 1;; ++read) {
        const std::optional<RemoteObject> object = remote.get(path);
        try {
            return check(object);
        } catch (const VaultError& error) {
            bool failedBefore = object && failedBytes && *failedBytes == object->data;
            if (error.kind() == VaultError::Kind::locked || failedBefore || read == maximumReads) throw;
            failedBytes = object ? object->data : Bytes();
            if (read > 1) std::this_thread::sleep_for(std::chrono::milliseconds(25 << read));
        }
    }
}

// Whether `data` is a header of the vault `vaultID`.
bool isHeaderOf(const Bytes& data, const UUID& vaultID) {
    try {
        return VaultHeader::decode(data).vaultID == vaultID;
    } catch (const VaultError&) {
        return false;
    }
}

// Whether header `a` (encoded as `aData`) supersedes header `b`: the later change wins, and of two changes made within
// the same millisecond the one with the greater Git blob identifier, so that every computer picks the same header.
bool isNewerHeader(const VaultHeader& a, const Bytes& aData, const VaultHeader& b, const Bytes& bData) {
    if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
    return GitBlob::sha(aData) > GitBlob::sha(bData);
}

// The identifiers in any of `lists`, each once, in ascending order.
std::vector<UUID> ascendingUnion(std::initializer_list<std::vector<UUID>> lists) {
    std::vector<UUID> all, merged, sorted;
    for (const std::vector<UUID>& list : lists) {
        const std::vector<UUID>* ascending = &list;
        if (!std::is_sorted(list.begin(), list.end())) {
            sorted = list;
            std::sort(sorted.begin(), sorted.end());
            ascending = &sorted;
        }
        merged.clear();
        merged.reserve(all.size() + ascending->size());
        std::set_union(all.begin(), all.end(), ascending->begin(), ascending->end(), std::back_inserter(merged));
        merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
        all.swap(merged);
    }
    return all;
}

// How far above every generation this computer has seen a manifest put back in place of a damaged one starts: the
// damage may hide the generations other computers synced since this one last did (most damage leaves the manifest's
// text unreadable), and each of them refuses a generation below its last as a rollback. No vault commits this often.
constexpr uint64_t repairedGenerationStep = uint64_t(1) << 32;

// The generation a manifest that does not verify still shows, when its text reads: never trusted, only a floor for
// the generation of the manifest put back in its place.
std::optional<uint64_t> shownGeneration(const Bytes& manifest) {
    if (manifest.size() <= ManifestFile::macBytes) return std::nullopt;
    try {
        return Manifest::decodedJSON(ByteView(manifest.data(), manifest.size() - ManifestFile::macBytes)).generation;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The generation above both `a` and `b`; a vault whose generations are exhausted cannot commit again.
uint64_t nextGeneration(uint64_t a, uint64_t b) {
    uint64_t highest = std::max(a, b);
    if (highest == std::numeric_limits<uint64_t>::max()) throw VaultError::corruptManifest();
    return highest + 1;
}

}  // namespace

SyncEngine::SyncEngine(std::shared_ptr<VaultStore> store, std::shared_ptr<RemoteStore> remote,
                       std::shared_ptr<const SyncFilter> filter)
    : store_(std::move(store)), remote_(std::move(remote)), filter_(std::move(filter)) {}

// MARK: - Runs

SyncReport SyncEngine::sync() {
    if (!store_->isUnlocked()) throw VaultError::locked();
    Tally tally;
    StateBox stateBox;
    // Notes stay from one sync to the next only for copies the item files are or name: syncs that fail or are killed
    // round after round keep no more than that.
    auto trimNotes = [&] {
        try {
            store_->trimNotes();
        } catch (...) {
            // Kept for the next sync, which keeps or forgets them.
        }
    };
    trimNotes();
    auto saveWorkingState = [&] {
        trimNotes();
        if (auto state = stateBox.stored()) {
            try {
                store_->saveSyncState(*state);
            } catch (...) {
                // The run's error is what the caller needs to see.
            }
        }
    };
    for (int runs = 1;; ++runs) {
        try {
            return run(tally, stateBox);
        } catch (const SyncError& error) {
            if (error.isConflict() && runs < maxRounds) continue;
            saveWorkingState();
            throw;
        } catch (...) {
            saveWorkingState();
            throw;
        }
    }
}

SyncReport SyncEngine::run(Tally& tally, StateBox& stateBox) {
    auto batching = dynamic_cast<BatchingRemoteStore*>(remote_.get());
    Outcome outcome = batching ? batching->withBatch([&] { return round(tally, stateBox); }) : round(tally, stateBox);
    // Only now is the round's commit published (a batching store pushes when its batch ends), so only now may its
    // generation become the floor that a failed sync saves.
    stateBox.store(std::move(outcome.state));
    store_->replaceManifest(outcome.manifest);
    stateBox.saveTo(*store_);
    store_->forgetNotes(outcome.unsettled);
    return outcome.report;
}

// MARK: - Round

// One round's working values and steps, in the order they run.
class SyncEngine::Round {
  public:
    Round(SyncEngine& engine, Tally& tally, StateBox& stateBox)
        : engine_(engine),
          store_(*engine.store_),
          remote_(*engine.remote_),
          filter_(*engine.filter_),
          tally_(tally),
          stateBox_(stateBox),
          publishedLater_(dynamic_cast<BatchingRemoteStore*>(&remote_) != nullptr) {}

    Outcome run() {
        tallyAtStart_ = tally_.value();
        bool fromDisk = false;
        if (auto carried = stateBox_.stored()) {
            state_ = std::move(*carried);
        } else {
            state_ = store_.takeSyncState();  // its failure leaves the box untouched
            fromDisk = true;
        }
        try {
            // A sync that stopped after a pull and before its state was saved left the pulled bytes in the local
            // file but not in the state; a file that still holds them is what the pull made it. Opening the vault
            // adopted them already, unless the stopped sync ran after that.
            if (fromDisk) store_.adoptNotedPulls(state_);
            std::string fingerprint = filter_.fingerprint();
            if (fingerprint != state_.filterFingerprint) {
                state_.skipped.clear();
                state_.filterFingerprint = fingerprint;
            }
            localManifest_.emplace(store_.manifest());

            readRemoteManifest();
            if (!remoteManifestObject_) return initialPushOrRollback();
            if (manifestDamaged_) {
                standInForDamagedManifest();
            } else {
                remoteManifest_->checkNotRolledBack(state_.lastGeneration);
                settleHeader();
            }
            listing_ = remote_.list(RemotePaths::itemsPrefix);
            if (manifestDamaged_) remoteManifest_->versions = versionsOfListedFiles();
            reconcileItems();
            return commit();
        } catch (...) {
            if (!stateTaken_) stateBox_.store(unpublishedState());
            throw;
        }
    }

  private:
    // A manifest that does not verify with this vault's key, read alike twice, is damaged or another vault's: the
    // round goes on without it, and the header tells the two apart (standInForDamagedManifest).
    void readRemoteManifest() {
        try {
            readChecked(remote_, RemotePaths::manifest, [&](const std::optional<RemoteObject>& object) {
                remoteManifestObject_ = object;
                if (object) remoteManifest_.emplace(store_.decodeRemoteManifest(object->data));
                return true;
            });
        } catch (const VaultError& error) {
            if (error.kind() != VaultError::Kind::corruptManifest || !remoteManifestObject_) throw;
            manifestDamaged_ = true;
        }
    }

    // The remote manifest does not verify, so nothing vouches for the remote's header, item versions or generation.
    // When the remote header is this vault's, the round puts a sound manifest in place of the damaged one: it names
    // the header this computer holds, lists every remote item file that opens as its item at the file's own version
    // (versionsOfListedFiles), and commits a generation far above every one this computer has seen
    // (repairedGenerationStep), the damaged manifest's own among them when its text still reads. The items go by the
    // usual rules, which roll nothing back without a listed version: what each copy has seen decides. The commit
    // replaces exactly the damaged object read.
    void standInForDamagedManifest() {
        settleHeaderWithoutManifest();
        uint64_t seen = std::max(state_.lastGeneration, localManifest_->generation);
        if (std::optional<uint64_t> shown = shownGeneration(remoteManifestObject_->data)) seen = std::max(seen, *shown);
        const uint64_t generation = seen > std::numeric_limits<uint64_t>::max() - repairedGenerationStep
                                        ? std::numeric_limits<uint64_t>::max()  // the commit then finds none left
                                        : seen + repairedGenerationStep;
        remoteManifest_.emplace(generation, localManifest_->deviceID, ManifestFile::sha256(localHeaderData_),
                                std::map<std::string, uint64_t>{});
    }

    // Without a manifest, only a header this computer holds can be vouched for: the remote's when it is the same, or
    // an older one of this vault, which the local one replaces as in any round. A header of another vault says that
    // the manifest is that vault's, not damaged (corruptManifest). A newer header of this vault (the master password
    // changed on another computer) only the manifest that named it could vouch for: the computer holding it puts the
    // manifest back, and this one waits for that. Either way nothing is written.
    void settleHeaderWithoutManifest() {
        localHeaderData_ = store_.headerData();
        namedHeaderKept_ = true;  // the header this round leaves is the one its manifest names
        auto [remoteHeader, decoded] = readRemoteHeader();
        if (!remoteHeader) throw SyncError::notFound(RemotePaths::header);
        if (!decoded) return;
        const VaultHeader local = store_.header();
        if (decoded->vaultID != local.vaultID) throw VaultError::corruptManifest();
        if (isNewerHeader(*decoded, remoteHeader->data, local, localHeaderData_))
            throw SyncError::damagedManifestBesideNewerHeader();
        headerUpload_ = HeaderUpload{localHeaderData_, remoteHeader->etag};
    }

    // What a manifest put back in place of a damaged one lists: each listed item file at its own version. A file that
    // holds the bytes this computer holds is not read again; any other is listed only when it opens as its item.
    std::map<std::string, uint64_t> versionsOfListedFiles() {
        std::map<std::string, uint64_t> versions;
        for (const auto& [path, etag] : listing_) {
            std::optional<UUID> id = RemotePaths::itemID(path);
            if (!id || path != RemotePaths::item(*id)) continue;
            if (std::optional<uint64_t> version = versionOfListedFile(*id, path, etag))
                versions.emplace_hint(versions.end(), id->uuidString(), *version);
        }
        return versions;
    }

    std::optional<uint64_t> versionOfListedFile(const UUID& id, const std::string& path, const std::string& etag) {
        try {
            if (std::optional<Bytes> local = store_.itemData(id);
                local && state_.isSame(path, etag, GitBlob::sha(*local)))
                return ItemFileHeader::decode(*local).version();
        } catch (const VaultError& error) {
            if (error.kind() == VaultError::Kind::locked) throw;  // else read the remote's bytes instead
        }
        try {
            return readChecked(remote_, path, [&](const std::optional<RemoteObject>& object) {
                return object ? std::optional(engine_.checkFetched(id, *object).header.version()) : std::nullopt;
            });
        } catch (const VaultError& error) {
            if (error.kind() == VaultError::Kind::locked || error.kind() == VaultError::Kind::cryptoFailure) throw;
            return std::nullopt;  // damaged, or another item's: the computer holding the item puts its copy back
        }
    }

    Outcome initialPushOrRollback() {
        if (state_.lastGeneration != 0) throw VaultError::rollbackDetected(state_.lastGeneration, 0);
        // The push works on its own copy; the box keeps the state as handed over, whatever the push does.
        stateBox_.store(state_);
        return engine_.initialPush(tally_, state_);
    }

    // Settles which header the remote manifest of this round names. The header object is written before the
    // manifest that names it, so a computer that wrote it and then lost its manifest write (or stopped) leaves a
    // header that the committed manifest does not name. Such a header is a change on its way, not damage: the
    // computer holding it commits it, a computer with a newer header replaces it, and a computer holding the header
    // the manifest names puts that one back, so that others can join even when the sender never returns (a sender
    // still at work sends its header again in its next round). Any other computer leaves the header to them and goes
    // on with its items.
    void settleHeader() {
        localHeaderData_ = store_.headerData();
        if (localHeaderNamed()) {
            // Another computer committed since this one last synced and may have left a header: look now. Otherwise
            // the look waits for this round's commit, so that a round with nothing to do costs no extra call.
            if (remoteManifest_->generation != state_.lastGeneration) keepNamedHeader();
            return;
        }
        auto [remoteHeader, decoded] = readRemoteHeader();
        if (!remoteHeader) throw SyncError::notFound(RemotePaths::header);
        if (!decoded) {
            headerOnRemote_ = true;  // sent before by this computer, unnamed: the commit names it
            return;
        }
        bool named = ManifestFile::sha256(remoteHeader->data) == remoteManifest_->headerHash;
        if (isNewerHeader(*decoded, remoteHeader->data, store_.header(), localHeaderData_)) {
            // A newer header: adopted when the manifest vouches for it (a password changed on another computer),
            // otherwise awaited until the computer that sent it commits it.
            if (named)
                store_.applyRemoteHeader(remoteHeader->data);
            else
                awaitHeader(*remoteHeader);
            return;
        }
        // The local header wins: it replaces exactly the version this round saw, named or not.
        headerUpload_ = HeaderUpload{localHeaderData_, remoteHeader->etag};
    }

    // The computer that sent this header may never return, and the computers holding the named header look at the
    // remote header only when they commit or find a commit they did not make. So this round commits, once for each
    // such header: whoever holds the named header then puts it back at its next sync, unless the sender committed
    // its own first. A header still there, unnamed, at a later sync has nobody left to commit it or to put the named
    // one back (its holders changed their passwords since): it counts for no more than any older header, and the
    // local one replaces it. A sender still at work sends its own again in its next round; a holder of the named
    // header still at work finds this commit and puts the named one back when it is the newer.
    void awaitHeader(const RemoteObject& header) {
        auto known = state_.objects.find(RemotePaths::header);
        if (known == state_.objects.end() || known->second.etag != header.etag)
            awaitedHeader_ = header;
        else
            headerUpload_ = HeaderUpload{localHeaderData_, header.etag};
    }

    bool localHeaderNamed() const { return ManifestFile::sha256(localHeaderData_) == remoteManifest_->headerHash; }

    // The remote header (none when absent) with its decoded form (none when it is this computer's own header).
    std::pair<std::optional<RemoteObject>, std::optional<VaultHeader>> readRemoteHeader() {
        return readChecked(remote_, RemotePaths::header, [&](const std::optional<RemoteObject>& object) {
            using Read = std::pair<std::optional<RemoteObject>, std::optional<VaultHeader>>;
            if (!object || object->data == localHeaderData_) return Read{object, std::nullopt};
            return Read{object, VaultHeader::decode(object->data)};
        });
    }

    // This computer holds the header the manifest names: it puts it back over whatever else the remote holds there
    // (exactly the version this round saw, even damaged), or creates it when it is gone.
    void keepNamedHeader() {
        namedHeaderKept_ = true;
        std::optional<RemoteObject> object = remote_.get(RemotePaths::header);
        if (!object || object->data != localHeaderData_)
            headerUpload_ = HeaderUpload{localHeaderData_, object ? std::optional(object->etag) : std::nullopt};
    }

    // MARK: Items

    void reconcileItems() {
        // Byte order, which is the order of the upper-case texts the item order requires, and so the order of the
        // remote manifest's keys and of the listed paths: each is looked up in one pass.
        std::vector<UUID> ids =
            ascendingUnion({localManifest_->itemIDs(), remoteManifest_->itemIDs(), store_.itemIDsOnDisk()});
        remoteVersions_.emplace(remoteManifest_->versions);
        listed_.emplace(listing_);
        for (const UUID& id : ids) reconcile(id);
    }

    struct Item {
        UUID id;
        std::string key;
        std::string path;
        std::optional<Bytes> localBytes;
        std::optional<ItemFile::DecodedOverview> local;
        std::string localSha;  // of localBytes, when `local` is present
        uint64_t localVersion = 0;
        uint64_t remoteVersion = 0;
        std::optional<std::string> listedEtag;
    };

    void reconcile(const UUID& id) {
        Item item{id, id.uuidString(), RemotePaths::item(id), std::nullopt, std::nullopt, {}, 0, 0, std::nullopt};
        if (const uint64_t* version = remoteVersions_->find(item.key)) item.remoteVersion = *version;
        if (const std::string* etag = listed_->find(item.path)) item.listedEtag = *etag;
        if (decidedUnread(item)) return;

        std::optional<VaultStore::ItemRead> read = store_.readItem(id);
        if (read) {
            item.localBytes = std::move(read->data);
            try {
                item.local.emplace(store_.overview(*item.localBytes));
                // A file stored under another item's name is no copy of this item.
                if (item.local->header.id() != id) {
                    item.local.reset();
                } else {
                    item.localVersion = item.local->header.version();
                    item.localSha = GitBlob::sha(*item.localBytes);
                    if (read->identity) store_.rememberItem(id, *read->identity, {item.localSha, *item.local});
                }
            } catch (const std::exception& error) {
                if (isLocked(error)) throw;  // a locked vault is no reason to treat its files as absent
            }
        }

        try {
            if (!item.local) return noLocalCopy(item);
            if (asksFilter(item) && !filter_.includes(item.local->overview)) return staysLocal(item);
            synchronise(item);
        } catch (const PassedOver& passed) {
            passOver(item, passed.reason);
        }
    }

    // An item whose remote copy this computer cannot take and may not replace: raised before anything of the item is
    // written on either side, so that the round passes over it and goes on with the others.
    struct PassedOver {
        UnappliedItem::Reason reason;
    };

    // The remote keeps its copy and its manifest entry, this computer its own, and the report names the item: the
    // computer holding a newer copy of it publishes that at its own sync.
    void passOver(const Item& item, UnappliedItem::Reason reason) {
        if (item.remoteVersion != 0) versions_[item.key] = item.remoteVersion;
        if (item.local) passedOverLocal_[item.key] = item.localVersion;
        passedOver_.push_back(UnappliedItem{item.id, item.local ? item.local->overview.title : std::string(), reason});
    }

    // A tombstone the remote manifest lists goes through whatever the filter says.
    static bool asksFilter(const Item& item) { return asksFilter(item.local->header, item.remoteVersion); }
    static bool asksFilter(const ItemFileHeader& local, uint64_t remoteVersion) {
        return !(local.deleted() && remoteVersion != 0);
    }

    // Decides an item whose file has not changed since a round last read it from what that round learnt, without
    // reading or opening the file, when the decision needs none of its bytes: the item stays on this computer, or
    // the remote holds exactly its bytes at a version no newer. Every other item is read.
    bool decidedUnread(Item& item) {
        std::shared_ptr<const VaultStore::KnownItemFile> known = store_.knownItem(item.id);
        if (!known || known->decoded.header.id() != item.id) return false;
        const ItemFileHeader& header = known->decoded.header;
        if (asksFilter(header, item.remoteVersion) && !filter_.includes(known->decoded.overview)) {
            item.localVersion = header.version();
            staysLocal(item);
            return true;
        }
        if (state_.isSame(item.path, item.listedEtag, known->sha) && item.remoteVersion <= header.version()) {
            recordHeld(item, known->sha);
            versions_.emplace_hint(versions_.end(), item.key, header.version());
            return true;
        }
        return false;
    }

    // Case A.
    void noLocalCopy(const Item& item) {
        if (item.remoteVersion == 0) return;
        if (auto skipped = state_.skipped.find(item.key);
            skipped != state_.skipped.end() && skipped->second == item.remoteVersion) {
            versions_[item.key] = item.remoteVersion;
            return;
        }
        std::optional<RemoteCopy> copy = readRemoteCopy(item);
        if (!copy) throw PassedOver{UnappliedItem::Reason::missing};
        // The remote holds the very bytes of this computer's file, which does not open as this item: a join copied
        // them, or both sides hold the same damage.
        if (!copy->decoded) throw PassedOver{UnappliedItem::Reason::damaged};
        // A copy older than the remote vault says was put back: taking it would take its loss for the vault's state.
        if (copy->olderThanListed) throw PassedOver{UnappliedItem::Reason::older};
        FetchedItem fetched{std::move(copy->object), std::move(*copy->decoded)};
        if (!filter_.includes(fetched.decoded.overview)) {
            state_.skipped[item.key] = item.remoteVersion;
            versions_[item.key] = item.remoteVersion;
            return;
        }
        pull(item, fetched);
    }

    // Case B.
    void staysLocal(const Item& item) {
        localOnly_[item.key] = item.localVersion;
        if (item.remoteVersion != 0) versions_[item.key] = item.remoteVersion;
    }

    // Case C. The manifest read at the start of the round may already be out of date when the item's turn comes:
    // another computer may have sent a newer copy since (committed or not). So the remote object is replaced only
    // when it is the one this computer last wrote or read there; any other object is fetched first, and its own
    // version and bytes decide.
    void synchronise(const Item& item) {
        std::string localSha = item.localSha;
        if (state_.isSame(item.path, item.listedEtag, localSha)) {
            keepsLocalBytes(item);
            recordHeld(item, localSha);
            versions_[item.key] = item.localVersion;
            return;
        }
        uint64_t base = state_.baseVersion(item.id);
        bool remoteChanged = item.remoteVersion > base;
        if (!remoteChanged && item.remoteVersion <= item.localVersion && !item.listedEtag)
            return push(item, std::nullopt, std::move(localSha));  // create only
        if (!remoteChanged && item.remoteVersion <= item.localVersion && isKnown(item))
            return push(item, item.listedEtag, std::move(localSha));
        decideFromRemoteObject(item, std::move(localSha));
    }

    // Records that the remote holds the local file, as listed, where the state records other bytes at its path: a
    // store whose ETags are the blob identifiers shows it without a record, as after an upload whose sync stopped
    // before recording it. The copy both sides hold is then what a later save keeps as their common copy, once the
    // notes of that upload are gone.
    void recordHeld(const Item& item, const std::string& sha) {
        auto known = state_.objects.find(item.path);
        if (!item.listedEtag || (known != state_.objects.end() && known->second.sha == sha)) return;
        state_.record(item.path, *item.listedEtag, sha);
    }

    // Whether the listed object is the one this computer last wrote or read at the item's path.
    bool isKnown(const Item& item) const {
        auto known = state_.objects.find(item.path);
        return item.listedEtag && known != state_.objects.end() && known->second.etag == *item.listedEtag;
    }

    // The remote copy of the item as read now, checked to be a copy of this item from this vault: nullopt when the
    // remote holds none (nor did its listing); `decoded` none when it holds the local bytes. A copy that does not
    // check, after the reads that tell damage from a read cut short, is passed over.
    struct RemoteCopy {
        RemoteObject object;
        std::optional<ItemFile::DecodedOverview> decoded;
        bool olderThanListed = false;  // its version is below the remote manifest's entry
    };
    std::optional<RemoteCopy> readRemoteCopy(const Item& item) {
        try {
            return readChecked(remote_, item.path, [&](const std::optional<RemoteObject>& read) {
                std::optional<RemoteCopy> copy;
                if (!read) {
                    // Gone since the listing: another computer is at work there, and the next run looks again.
                    if (item.listedEtag) throw SyncError::conflict(item.path);
                } else if (item.localBytes && read->data == *item.localBytes) {
                    copy.emplace(RemoteCopy{*read, std::nullopt});
                } else {
                    ItemFile::DecodedOverview decoded = engine_.checkFetched(item.id, *read);
                    const bool older = decoded.header.version() < item.remoteVersion;
                    copy.emplace(RemoteCopy{*read, std::move(decoded), older});
                }
                return copy;
            });
        } catch (const VaultError& error) {
            if (error.kind() == VaultError::Kind::locked || error.kind() == VaultError::Kind::cryptoFailure) throw;
            throw PassedOver{UnappliedItem::Reason::damaged};
        }
    }

    // Fetches the remote copy and lets what each copy has seen decide: pull a copy made on the local one, push over
    // a copy the local one was made on (the remote was put back, or another computer's replica of a synced folder
    // kept an older copy), merge copies made beside each other. Where either copy carries no vector (an older program
    // wrote it, or its vector does not open), only the records prove descent: a copy whose record names the other was
    // made on it, and so was this computer's file on what it noted sending. Anything else merges, against a copy both
    // name or as whole copies: versions prove nothing, since a copy made on a remote put back from a backup carries
    // a version below the copies made since. Identical bytes are kept as they are, never merged. A remote copy missing
    // altogether is replaced by the local one, and a damaged one too: a computer holding a newer copy publishes it in
    // turn, and nothing that could be read is lost.
    void decideFromRemoteObject(const Item& item, std::string localSha) {
        const Bytes& localBytes = *item.localBytes;
        std::optional<RemoteCopy> copy;
        try {
            copy = readRemoteCopy(item);
        } catch (const PassedOver& passed) {
            return replaceUnreadable(item, passed.reason, std::move(localSha));
        }
        if (!copy) return replaceUnreadable(item, UnappliedItem::Reason::missing, std::move(localSha));
        if (!copy->decoded) {
            keepsLocalBytes(item);
            state_.record(item.path, copy->object.etag, std::move(localSha));
            versions_[item.key] = item.localVersion;
            return;
        }
        RemoteObject object = std::move(copy->object);
        ItemFile::DecodedOverview decoded = std::move(*copy->decoded);
        if (std::optional<VersionVector::Order> order = store_.causalOrder(localBytes, object.data)) {
            if (*order == VersionVector::Order::after) return push(item, object.etag, std::move(localSha));
            if (*order == VersionVector::Order::before)
                return pull(item, FetchedItem{std::move(object), std::move(decoded)});
            return merge(item, FetchedItem{std::move(object), std::move(decoded)}, std::move(localSha));
        }
        // A put-back copy is never taken on what its record says: the remote vault lists a newer one.
        auto pullUnlessPutBack = [&] {
            if (copy->olderThanListed) throw PassedOver{UnappliedItem::Reason::older};
            pull(item, FetchedItem{std::move(object), std::move(decoded)});
        };
        // Only a holder of the vault key who had a copy can name it in a record, so a changed or foreign record names
        // nothing and leaves the two to merge.
        if (store_.descendsFrom(object.data, localBytes)) return pullUnlessPutBack();
        if (store_.descendsFrom(localBytes, object.data)) return push(item, object.etag, std::move(localSha));
        const uint64_t remoteVersion = decoded.header.version();
        if (remoteVersion <= item.localVersion && isOwnUpload(item.path, object.data)) {
            // This computer sent these bytes and stopped before recording them; the local file has moved on since
            // (a note stays only while the item's file is or names the copy noted).
            state_.record(item.path, object.etag, object.data);
            return push(item, object.etag, std::move(localSha));
        }
        if (remoteVersion > item.localVersion && isOwnUpload(item.path, localBytes) &&
            store_.buildsOn(object.data, localBytes)) {
            // This computer sent its copy and stopped before recording it; another computer took it and changed it
            // since, with a program that names no earlier copies. The note alone does not show that the upload
            // landed, so the remote copy must hold all of it.
            return pullUnlessPutBack();
        }
        merge(item, FetchedItem{std::move(object), std::move(decoded)}, std::move(localSha));
    }

    // The remote holds the local file's bytes. When its manifest lists a newer version than they carry, the newer copy
    // is another computer's to publish: the file was put back there. Unless this computer sent these bytes itself (its
    // note of an upload stays until a sync records it): then a round that lost its commit, or a sync that stopped,
    // had put them in place of a copy that could not be read, and the publish goes on.
    void keepsLocalBytes(const Item& item) {
        if (item.localVersion >= item.remoteVersion) return;
        if (!isOwnUpload(item.path, *item.localBytes)) throw PassedOver{UnappliedItem::Reason::older};
        tellPublishedOlder(item, PublishedOlderCopy::Replaced::unknown);
    }

    // A remote copy that is missing, or does not open as this item's, is replaced by the local copy: over exactly the
    // object read (the listed one: a copy that changes under it is another computer's work, and the next run looks
    // again), or where nothing is. The local copy goes up even when the remote vault lists a newer one, so that the
    // item reads everywhere again; the report says so.
    void replaceUnreadable(const Item& item, UnappliedItem::Reason reason, std::string localSha) {
        if (reason == UnappliedItem::Reason::missing)
            return push(item, std::nullopt, std::move(localSha), PublishedOlderCopy::Replaced::missing);
        if (!item.listedEtag) throw PassedOver{reason};
        push(item, item.listedEtag, std::move(localSha), replacedFor(reason));
    }

    static PublishedOlderCopy::Replaced replacedFor(UnappliedItem::Reason reason) {
        switch (reason) {
            case UnappliedItem::Reason::damaged:
                return PublishedOlderCopy::Replaced::damaged;
            case UnappliedItem::Reason::missing:
                return PublishedOlderCopy::Replaced::missing;
            case UnappliedItem::Reason::older:
                return PublishedOlderCopy::Replaced::olderCopy;
        }
        return PublishedOlderCopy::Replaced::unknown;
    }

    void tellPublishedOlder(const Item& item, PublishedOlderCopy::Replaced replaced) {
        tally_.change([&](SyncReport& report) {
            for (const PublishedOlderCopy& told : report.publishedOlder)
                if (told.id == item.id) return;
            report.publishedOlder.push_back(PublishedOlderCopy{item.id, item.local->overview.title, replaced});
        });
    }

    // Whether `data` is what this computer itself last sent to `path`, by the notes of uploads its sync state may
    // not record.
    bool isOwnUpload(const std::string& path, const Bytes& data) {
        if (!notedUploads_) notedUploads_.emplace(store_.notedUploads());
        auto noted = notedUploads_->find(path);
        return noted != notedUploads_->end() && noted->second.count(GitBlob::sha(data)) != 0;
    }

    // The merged file is noted with the remote bytes it answers before it replaces the local file. A round whose
    // publish was lost (a refused push, a busy server, a stop) finds that file still facing those bytes and sends it
    // again rather than merging it once more.
    void merge(const Item& item, const FetchedItem& fetched, std::string localSha) {
        const RemoteObject& object = fetched.object;
        // Two deletions meeting agree: the remote's stands, unless this one keeps values the remote's lacks.
        if (item.local->header.deleted() && fetched.decoded.header.deleted() &&
            store_.holdsEveryValueOf(object.data, *item.localBytes))
            return pull(item, fetched, false);
        std::string remoteSha = GitBlob::sha(object.data);
        if (isOwnMerge(item.path, localSha, remoteSha)) return push(item, object.etag, std::move(localSha));
        const Bytes& localBytes = *item.localBytes;
        VaultStore::MergedFile mergedFile = store_.mergeFromBase(
            localBytes, object.data, store_.commonCopy(localBytes, object.data, recorded(item.path)));
        const Bytes& merged = mergedFile.file;
        std::string sha = GitBlob::sha(merged);
        // The remote copy is one both sides held: a later copy made on it (another computer's, met when this round
        // runs again after a refused publish) merges with the merged one against it.
        store_.keepSyncBase(object.data);
        store_.noteMerge(item.path, sha, remoteSha);
        store_.writeRawItem(merged, localBytes);
        store_.noteUpload(item.path, sha);
        std::string etag = remote_.put(item.path, merged, object.etag);
        recordUpload(item.path, etag, std::move(sha));
        versions_[item.key] = ItemFileHeader::decode(merged).version();
        if (mergedFile.conflicting) tally_.change([](SyncReport& report) { ++report.conflicts; });
        tally_.change([](SyncReport& report) { ++report.pushed; });
    }

    // The Git blob identifier of the bytes the state records at `path`.
    std::optional<std::string> recorded(const std::string& path) const {
        auto known = state_.objects.find(path);
        if (known == state_.objects.end()) return std::nullopt;
        return known->second.sha;
    }

    bool isOwnMerge(const std::string& path, const std::string& localSha, const std::string& remoteSha) {
        if (!notedMerges_) notedMerges_.emplace(store_.notedMerges());
        auto noted = notedMerges_->find(path);
        return noted != notedMerges_->end() && noted->second.count({localSha, remoteSha}) != 0;
    }

    // `replaced`: what the remote held in the copy's place, when the copy is older than the remote vault lists. Every
    // caller but replaceUnreadable pushes over a copy that the local one was made on.
    void push(const Item& item, const std::optional<std::string>& ifMatch, std::string sha,
              PublishedOlderCopy::Replaced replaced = PublishedOlderCopy::Replaced::olderCopy) {
        // Refused when a save came since the item was read: the round runs again and sends the saved copy, so that no
        // later copy names bytes it was not made on.
        store_.noteUpload(item.id, *item.localBytes, sha);
        std::string etag = remote_.put(item.path, *item.localBytes, ifMatch);
        recordUpload(item.path, etag, std::move(sha));
        versions_[item.key] = item.localVersion;
        tally_.change([](SyncReport& report) { ++report.pushed; });
        if (item.localVersion < item.remoteVersion) tellPublishedOlder(item, replaced);
    }

    // Replaces the local file only while it still holds what the turn read, so a save made meanwhile wins the race.
    // The manifest lists the version of the bytes taken, which may be newer than the one it named. The pulled
    // version becomes the item's base at once: both sides hold it (the remote durably, whatever becomes of this
    // round's commit), so a retried round does not take the pulled copy for a local change. An upload moves no base:
    // a batching store may still drop it. The pull is noted before the file is replaced, as an upload is before it
    // is sent, so that a stop before the state is saved does not leave the pulled copy looking like a change here.
    // The copy taken and the one it replaces are kept as candidates for a common copy, as a save keeps what it
    // replaces: a computer that only pulls an item holds the copy a later change elsewhere was made on.
    void pull(const Item& item, const FetchedItem& fetched, bool counted = true) {
        std::string sha = GitBlob::sha(fetched.object.data);
        store_.notePull(item.path, sha, fetched.object.etag);
        store_.takeRemoteItem(fetched.object.data, item.localBytes);
        uint64_t version = fetched.decoded.header.version();
        state_.record(item.path, fetched.object.etag, std::move(sha));
        state_.synced[item.key] = version;
        versions_[item.key] = version;
        if (counted) tally_.change([](SyncReport& report) { ++report.pulled; });
    }

    // Records an upload. A batching store holds it only in the round's batch until the batch is published, and a
    // refused or failed publish drops it: what the state recorded at the path before is kept aside, for the state
    // the round hands on unpublished.
    void recordUpload(const std::string& path, const std::string& etag, std::string sha) {
        if (publishedLater_) {
            auto known = state_.objects.find(path);
            unpublished_.try_emplace(path, known == state_.objects.end()
                                               ? std::nullopt
                                               : std::optional<SyncState::KnownObject>(known->second));
        }
        state_.record(path, etag, std::move(sha));
    }

    // The working state as it stands while nothing of the round is published: the next run starts from it, and a
    // sync that gives up saves it. It records no upload the remote may never hold, so that no merge takes such a copy
    // for the one both sides held.
    SyncState unpublishedState() const {
        SyncState state = state_;
        for (const auto& [path, before] : unpublished_) {
            if (before)
                state.objects[path] = *before;
            else
                state.objects.erase(path);
        }
        return state;
    }

    // MARK: Commit

    Outcome commit() {
        Bytes newHeaderHash = ManifestFile::sha256(store_.headerData());
        // The remote manifest names the header the remote holds: the one sent (now or by an earlier round), or else
        // the one it already named. The local header may have changed since it was settled (a password change
        // meanwhile); the next round sends that one.
        Bytes remoteHeaderHash = headerUpload_     ? ManifestFile::sha256(headerUpload_->data)
                                 : headerOnRemote_ ? ManifestFile::sha256(localHeaderData_)
                                                   : remoteManifest_->headerHash;
        bool nothingChanged = !manifestDamaged_ && tally_.value() == tallyAtStart_ &&
                              versions_ == remoteManifest_->versions &&
                              remoteManifest_->headerHash == remoteHeaderHash && !awaitedHeader_;
        if (!nothingChanged && !namedHeaderKept_ && localHeaderNamed()) keepNamedHeader();
        if (headerUpload_) remote_.put(RemotePaths::header, headerUpload_->data, headerUpload_->ifMatch);
        uint64_t generation = remoteManifest_->generation;
        if (!nothingChanged) {
            generation = nextGeneration(remoteManifest_->generation, localManifest_->generation);
            Manifest newManifest(generation, localManifest_->deviceID, std::move(remoteHeaderHash), versions_);
            remote_.put(RemotePaths::manifest, store_.encodeManifest(newManifest), remoteManifestObject_->etag);
        }

        std::map<std::string, uint64_t> localVersions = versions_;
        for (const auto& [key, version] : localOnly_) localVersions[key] = version;
        for (const auto& [key, version] : passedOverLocal_) localVersions[key] = version;
        Manifest localManifest(generation, localManifest_->deviceID, newHeaderHash, std::move(localVersions));

        // With a batching store nothing is committed until the batch is published: the box keeps the working state
        // with the old floor, and the run moves the final state into the box only then. Any other store has taken
        // the commit already, and the final state goes into the box as soon as the round returns.
        if (publishedLater_) stateBox_.store(unpublishedState());
        // An item kept on this computer has, as its base, the version both sides last held: the remote's version
        // is only listed for the remote's sake, this computer never took it.
        // So has an item passed over: this computer took nothing of it.
        std::map<std::string, uint64_t> synced = std::move(versions_);
        auto keepBase = [&](const std::string& key) {
            if (auto base = state_.synced.find(key); base != state_.synced.end())
                synced[key] = base->second;
            else
                synced.erase(key);
        };
        for (const auto& entry : localOnly_) keepBase(entry.first);
        for (const UnappliedItem& passed : passedOver_) keepBase(passed.id.uuidString());
        Timestamp syncedAt = store_.clock()();
        tally_.change([&](SyncReport& report) {
            report.generation = generation;
            report.unapplied = passedOver_;
        });
        // The round's working state, kept in the box, becomes the final one.
        stateTaken_ = true;
        SyncState finalState = std::move(state_);
        finalState.lastGeneration = generation;
        finalState.synced = std::move(synced);
        // Remembered only once the commit that others will notice is made.
        if (awaitedHeader_) finalState.record(RemotePaths::header, awaitedHeader_->etag, awaitedHeader_->data);
        finalState.lastSyncAt = syncedAt;
        finalState.passedOver.clear();
        for (const UnappliedItem& passed : passedOver_) finalState.passedOver[passed.id.uuidString()] = passed.reason;
        std::set<std::string> unsettled = pathsOf(localOnly_);
        for (const UnappliedItem& passed : passedOver_) unsettled.insert(RemotePaths::item(passed.id));
        return Outcome{tally_.value(), std::move(localManifest), std::move(finalState), std::move(unsettled)};
    }

    SyncEngine& engine_;
    VaultStore& store_;
    RemoteStore& remote_;
    const SyncFilter& filter_;
    Tally& tally_;
    StateBox& stateBox_;
    const bool publishedLater_;  // the remote publishes the round's writes only when its batch ends

    SyncState state_;
    bool stateTaken_ = false;  // state_ has become the round's outcome
    SyncReport tallyAtStart_;
    std::optional<Manifest> localManifest_;
    std::optional<RemoteObject> remoteManifestObject_;
    std::optional<Manifest> remoteManifest_;  // a stand-in built by the round when the remote's is damaged
    bool manifestDamaged_ = false;            // remoteManifestObject_ does not verify with this vault's key
    Bytes localHeaderData_;
    // The local header and the ETag of the remote header it replaces (none: create it).
    struct HeaderUpload {
        Bytes data;
        std::optional<std::string> ifMatch;
    };
    std::optional<HeaderUpload> headerUpload_;
    bool headerOnRemote_ = false;   // the remote already holds the local header, unnamed
    bool namedHeaderKept_ = false;  // the remote header was checked against the named one this computer holds
    std::optional<RemoteObject> awaitedHeader_;  // a newer header nobody has committed, not yet made known
    std::map<std::string, std::string> listing_;
    std::optional<std::map<std::string, std::set<std::string>>> notedUploads_;  // read at the first need
    std::optional<std::map<std::string, std::set<std::pair<std::string, std::string>>>> notedMerges_;  // likewise
    std::optional<AscendingLookup<std::string, uint64_t>> remoteVersions_;  // in remoteManifest_, by item key
    std::optional<AscendingLookup<std::string, std::string>> listed_;       // in listing_, by path
    std::map<std::string, uint64_t> versions_;
    std::map<std::string, uint64_t> localOnly_;
    std::vector<UnappliedItem> passedOver_;            // in item order
    std::map<std::string, uint64_t> passedOverLocal_;  // of those with a local copy: its version
    // Paths this round uploaded to a batching store, with what the state recorded there before (none: nothing).
    std::map<std::string, std::optional<SyncState::KnownObject>> unpublished_;
};

SyncEngine::Outcome SyncEngine::round(Tally& tally, StateBox& stateBox) { return Round(*this, tally, stateBox).run(); }

ItemFile::DecodedOverview SyncEngine::checkFetched(const UUID& id, const RemoteObject& object) {
    ItemFile::DecodedOverview decoded = store_->verifyRemoteItem(object.data, 0);
    if (decoded.header.id() != id) throw VaultError::corruptItemData();
    return decoded;
}

// MARK: - Initial push

SyncEngine::Outcome SyncEngine::initialPush(Tally& tally, SyncState state) {
    Bytes localHeader = store_->headerData();
    auto remoteHeader = remote_->get(RemotePaths::header);
    bool headerInPlace =
        remoteHeader && remoteHeader->etag == GitBlob::sha(localHeader) && remoteHeader->data == localHeader;
    if (!headerInPlace) {
        // Create only, so that of two vaults pushed into one empty remote at once the header stays with the one
        // whose manifest is created. Only a header of this very vault (an earlier push that stopped) is replaced.
        std::optional<std::string> ifMatch;
        if (remoteHeader && isHeaderOf(remoteHeader->data, store_->header().vaultID)) ifMatch = remoteHeader->etag;
        std::string etag = remote_->put(RemotePaths::header, localHeader, ifMatch);
        state.record(RemotePaths::header, etag, localHeader);
    }

    auto listing = remote_->list(RemotePaths::itemsPrefix);
    std::map<std::string, uint64_t> versions, localOnly;
    for (const UUID& id : store_->itemIDsOnDisk()) {
        auto bytes = store_->itemData(id);
        if (!bytes) continue;  // removed since the folder was listed
        std::string path = RemotePaths::item(id);
        std::optional<ItemFile::DecodedOverview> decoded;
        try {
            decoded.emplace(store_->overview(*bytes));
        } catch (const std::exception& error) {
            if (isLocked(error)) throw;
            continue;  // a file this vault cannot open is not sent
        }
        if (decoded->header.id() != id) continue;  // nor one stored under another item's name
        std::string key = id.uuidString();
        uint64_t version = decoded->header.version();
        if (!filter_->includes(decoded->overview)) {
            localOnly[key] = version;
            continue;
        }
        std::optional<std::string> listedEtag;
        if (auto listed = listing.find(path); listed != listing.end()) listedEtag = listed->second;
        std::string sha = GitBlob::sha(*bytes);
        if (!state.isSame(path, listedEtag, sha)) {
            std::string etag = remote_->put(path, *bytes, listedEtag);
            state.record(path, etag, std::move(sha));
            tally.change([](SyncReport& report) { ++report.pushed; });
        }
        versions[key] = version;
    }

    Manifest current = store_->manifest();
    uint64_t generation = nextGeneration(current.generation, 0);
    Bytes headerHash = ManifestFile::sha256(localHeader);
    Manifest remoteManifest(generation, current.deviceID, headerHash, versions);
    // Create only: of two computers pushing into one empty remote, exactly one commits.
    remote_->put(RemotePaths::manifest, store_->encodeManifest(remoteManifest), std::nullopt);

    std::map<std::string, uint64_t> localVersions = versions;
    localVersions.insert(localOnly.begin(), localOnly.end());
    state.lastGeneration = generation;
    state.synced = versions;
    state.lastSyncAt = store_->clock()();
    tally.change([&](SyncReport& report) { report.generation = generation; });
    return Outcome{tally.value(), Manifest(generation, current.deviceID, headerHash, std::move(localVersions)),
                   std::move(state), pathsOf(localOnly)};
}

// MARK: - Bootstrap

// The whole remote vault in memory: header, manifest and the item objects the manifest lists.
struct SyncEngine::Download {
    RemoteObject header;
    RemoteObject manifest;
    std::vector<std::tuple<UUID, std::string, RemoteObject>> items;  // id, path as listed, object
};

namespace {

namespace fs = std::filesystem;

// The manifest's JSON without checking its tag: only to choose what to download. Unlocking the new vault verifies
// the tag before anything of it is used.
Manifest unverifiedManifest(const Bytes& data) {
    if (data.size() <= ManifestFile::macBytes) throw VaultError::corruptManifest();
    try {
        return Manifest::decodedJSON(ByteView(data.data(), data.size() - ManifestFile::macBytes));
    } catch (const std::exception&) {
        throw VaultError::corruptManifest();
    }
}

// Creates `folder` and its missing parents with mode 0700 and returns the folders it made, outermost first.
std::vector<fs::path> makeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at)); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    std::vector<fs::path> made;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            int error = errno;
            for (auto back = made.rbegin(); back != made.rend(); ++back) ::rmdir(back->c_str());
            throw VaultError::io("mkdir " + it->string() + ": " + std::strerror(error));
        }
        ::chmod(it->c_str(), 0700);  // the umask may have narrowed, never widened, the mode
        made.push_back(*it);
    }
    return made;
}

// The name of the folder a bootstrap into `target` fills before renaming it there, without its unique ending.
std::string stagingPrefix(const fs::path& target) { return "." + target.filename().string() + ".bootstrap-"; }

// Removes the staging folders of bootstraps into `target` that a crash stopped: those older than a write in progress
// can be. Failures are ignored; a folder left here harms nothing but space.
void removeStaleStaging(const fs::path& target) {
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = stagingPrefix(target);
    const auto oldest = fs::file_time_type::clock::now() - AtomicFile::staleAge;
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->path().filename().string().rfind(prefix, 0) != 0 || it->is_symlink(ignored)) continue;
        if (it->is_directory(ignored) && it->last_write_time(ignored) < oldest) fs::remove_all(it->path(), ignored);
    }
}

// The version of `data` when it opens with the vault's keys as a file of item `id`, else nullopt. A locked store and
// a failure of the crypto library itself are errors, not damage.
std::optional<uint64_t> versionIfOpensAs(VaultStore& store, const UUID& id, ByteView data) {
    try {
        const ItemFileHeader header = store.verifyRemoteItem(data, 0).header;
        return header.id() == id ? std::optional(header.version()) : std::nullopt;
    } catch (const VaultError& error) {
        if (error.kind() == VaultError::Kind::locked || error.kind() == VaultError::Kind::cryptoFailure) throw;
        return std::nullopt;
    }
}

// Whether the remote's manifest fails to verify beside a header that `password` opens: the vault the person means is
// there, and only its manifest is damaged (or another vault's, put beside it). A password the header does not take
// fails as an unlock does; a manifest that verifies gives false.
bool manifestDamagedBesideHeader(RemoteStore& remote, const SecureBytes& password) {
    std::optional<RemoteObject> header = remote.get(RemotePaths::header);
    std::optional<RemoteObject> manifest = remote.get(RemotePaths::manifest);
    if (!header || !manifest) return false;
    std::optional<KeySlot> slot;
    try {
        slot = VaultHeader::decode(header->data).firstPasswordSlot();
    } catch (const VaultError&) {
        return false;  // no header to vouch for: the error of the download stands
    }
    if (!slot) return false;
    const VaultKeys keys(slot->unwrap(password));
    try {
        ManifestFile::decode(manifest->data, keys.manifest());
        return false;
    } catch (const VaultError& error) {
        if (error.kind() == VaultError::Kind::cryptoFailure) throw;
        return true;
    }
}

// Removes what a failed bootstrap made: the folder with its content, then the parents it had to create, as long as
// they are empty. Failures are ignored: the caller reports the error that caused the clean-up.
void removeMade(const fs::path& folder, const std::vector<fs::path>& parents) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) ::rmdir(it->c_str());
}

}  // namespace

std::shared_ptr<VaultStore> SyncEngine::bootstrap(RemoteStore& remote, const fs::path& into,
                                                  const SecureBytes& password, const UUID& deviceID, WallClock clock) {
    fs::path target = into.lexically_normal();
    if (!target.has_filename()) target = target.parent_path();  // "work.vault/" names work.vault
    if (VaultStore::exists(target)) throw VaultError::io("A vault already exists at " + into.string());

    removeStaleStaging(target);
    fs::path staging = target.parent_path() / (stagingPrefix(target) + UUID::random().uuidString());
    std::vector<fs::path> made = makeFolders(staging / "items");
    // The folders above the staging folder that this call made; the staging folder itself is removed whole.
    std::vector<fs::path> parents(made.begin(), made.end() - std::min<size_t>(made.size(), 2));
    Download download;
    try {
        download = downloadSettled(remote);
        AtomicFile::write(download.header.data, staging / VaultHeader::fileName);
        AtomicFile::write(download.manifest.data, staging / Manifest::fileName);
        if (::rename(staging.c_str(), target.c_str()) != 0)
            throw VaultError::io(std::string("rename: ") + std::strerror(errno));
        AtomicFile::syncFolder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    } catch (const VaultError& error) {
        removeMade(staging, parents);
        // A manifest that never read, or never named the header, may be a damaged one: told as such when the header
        // takes the password, since only a computer holding the vault can put the manifest back.
        const bool unsettled =
            error.kind() == VaultError::Kind::corruptManifest || error.kind() == VaultError::Kind::corruptHeader;
        if (unsettled && manifestDamagedBesideHeader(remote, password))
            throw SyncError::damagedManifestWhileConnecting();
        throw;
    } catch (...) {
        removeMade(staging, parents);
        throw;
    }

    try {
        std::shared_ptr<VaultStore> store = VaultStore::open(target, deviceID, std::move(clock));
        try {
            store->unlock(password);
        } catch (const VaultError& error) {
            // The header took the password (a wrong one fails before the manifest is read): the manifest is damaged.
            if (error.kind() == VaultError::Kind::corruptManifest) throw SyncError::damagedManifestWhileConnecting();
            throw;
        }
        Manifest adopted = store->manifest();
        bool olderTaken = false;
        SyncState state;
        state.lastGeneration = adopted.generation;
        // Only a file that opens as its item is taken. One that does not (damaged, or another item's) is passed over
        // as a sync passes it over: the first sync names it, and a good copy comes once a computer publishes one.
        // The state records why each item the manifest lists is not here, as a sync's does.
        for (const UUID& id : adopted.itemIDs()) state.passedOver[id.uuidString()] = UnappliedItem::Reason::missing;
        for (const auto& [id, path, object] : download.items) {
            const std::optional<uint64_t> version = versionIfOpensAs(*store, id, object.data);
            if (!version) {
                state.passedOver[id.uuidString()] = UnappliedItem::Reason::damaged;
                continue;
            }
            state.passedOver.erase(id.uuidString());
            AtomicFile::write(object.data, target / "items" / (id.uuidString() + RemotePaths::itemSuffix));
            state.record(path, object.etag, object.data);
            std::optional<uint64_t> listed = adopted.version(id);
            // A file older than the manifest lists was put back on its own: this vault lists it at its own version,
            // so that the item reads, as it does on a computer that held that copy; the syncs name it, and the newer
            // copy replaces it once a computer holding it publishes it.
            if (listed && *version < *listed) {
                adopted.set(*version, id);
                olderTaken = true;
                listed = version;
            }
            if (listed) state.synced[id.uuidString()] = *listed;
        }
        if (olderTaken) store->replaceManifest(adopted);
        state.lastSyncAt = store->clock()();
        store->saveSyncState(state);
        return store;
    } catch (...) {
        removeMade(target, parents);
        throw;
    }
}

SyncEngine::Download SyncEngine::downloadSettled(RemoteStore& remote) {
    auto batching = dynamic_cast<BatchingRemoteStore*>(&remote);
    for (int attempt = 1;; ++attempt) {
        try {
            return batching ? batching->withBatch([&] { return downloadAll(remote); }) : downloadAll(remote);
        } catch (const VaultError& error) {
            bool unsettled =
                error.kind() == VaultError::Kind::corruptHeader || error.kind() == VaultError::Kind::corruptManifest;
            if (!unsettled || attempt == joinAttempts) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100 << attempt));
        }
    }
}

SyncEngine::Download SyncEngine::downloadAll(RemoteStore& remote) {
    auto header = remote.get(RemotePaths::header);
    if (!header) throw SyncError::notFound(RemotePaths::header);
    auto manifest = remote.get(RemotePaths::manifest);
    if (!manifest) throw SyncError::notFound(RemotePaths::manifest);
    // Only what the manifest vouches for joins the new vault: objects it does not list (a half-finished push of
    // another vault, say) would be unreadable items here, and a header it does not name is not this vault's.
    Manifest listed = unverifiedManifest(manifest->data);
    if (ManifestFile::sha256(header->data) != listed.headerHash) throw VaultError::corruptHeader();

    Download download{std::move(*header), std::move(*manifest), {}};
    std::set<UUID> taken;
    for (const auto& [path, etag] : remote.list(RemotePaths::itemsPrefix)) {
        auto id = RemotePaths::itemID(path);
        if (!id || !listed.version(*id) || taken.count(*id)) continue;
        auto object = remote.get(path);
        if (!object) continue;  // removed since the listing
        taken.insert(*id);
        download.items.emplace_back(*id, path, std::move(*object));
    }
    return download;
}

}  // namespace drovane
