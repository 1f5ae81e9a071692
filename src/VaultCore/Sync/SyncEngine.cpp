#include "Sync/SyncEngine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "Model/ItemFileHeader.h"
#include "Model/JSONCoding.h"
#include "Model/ManifestFile.h"
#include "Model/Timestamp.h"
#include "Model/VaultHeader.h"
#include "Store/AtomicFile.h"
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
    void store(const SyncState& state) {
        std::lock_guard guard(lock);
        stored_ = state;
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
};

namespace {

bool isLocked(const std::exception& error) {
    auto vaultError = dynamic_cast<const VaultError*>(&error);
    return vaultError && vaultError->kind() == VaultError::Kind::locked;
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
    auto saveWorkingState = [&] {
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
    stateBox.store(outcome.state);
    store_->replaceManifest(outcome.manifest);
    store_->saveSyncState(outcome.state);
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
          stateBox_(stateBox) {}

    Outcome run() {
        tallyAtStart_ = tally_.value();
        if (auto carried = stateBox_.stored())
            state_ = std::move(*carried);
        else
            state_ = store_.loadSyncState();  // its failure leaves the box untouched
        try {
            std::string fingerprint = filter_.fingerprint();
            if (fingerprint != state_.filterFingerprint) {
                state_.skipped.clear();
                state_.filterFingerprint = fingerprint;
            }
            localManifest_.emplace(store_.manifest());

            remoteManifestObject_ = remote_.get(RemotePaths::manifest);
            if (!remoteManifestObject_) return initialPushOrRollback();
            remoteManifest_.emplace(store_.decodeRemoteManifest(remoteManifestObject_->data));
            remoteManifest_->checkNotRolledBack(state_.lastGeneration);

            settleHeader();
            listing_ = remote_.list(RemotePaths::itemsPrefix);
            reconcileItems();
            if (headerUpload_) remote_.put(RemotePaths::header, headerUpload_->data, headerUpload_->etag);
            return commit();
        } catch (...) {
            stateBox_.store(state_);
            throw;
        }
    }

  private:
    Outcome initialPushOrRollback() {
        if (state_.lastGeneration != 0) throw VaultError::rollbackDetected(state_.lastGeneration, 0);
        // The push works on its own copy; the box keeps the state as handed over, whatever the push does.
        stateBox_.store(state_);
        return engine_.initialPush(tally_, state_);
    }

    void settleHeader() {
        Bytes localHeaderData = store_.headerData();
        if (ManifestFile::sha256(localHeaderData) == remoteManifest_->headerHash) return;
        auto remoteHeader = remote_.get(RemotePaths::header);
        if (!remoteHeader) throw SyncError::notFound(RemotePaths::header);
        if (ManifestFile::sha256(remoteHeader->data) != remoteManifest_->headerHash) throw VaultError::corruptHeader();
        VaultHeader decoded = VaultHeader::decode(remoteHeader->data);
        if (decoded.updatedAt > store_.header().updatedAt)
            store_.applyRemoteHeader(remoteHeader->data);  // for example a password changed on another computer
        else
            headerUpload_ = RemoteObject{std::move(localHeaderData), remoteHeader->etag};
    }

    // MARK: Items

    void reconcileItems() {
        std::set<UUID> ids;  // byte order, which is the order of the upper-case texts the item order requires
        for (const UUID& id : localManifest_->itemIDs()) ids.insert(id);
        for (const UUID& id : remoteManifest_->itemIDs()) ids.insert(id);
        for (const UUID& id : store_.itemIDsOnDisk()) ids.insert(id);
        for (const UUID& id : ids) reconcile(id);
    }

    struct Item {
        UUID id;
        std::string key;
        std::string path;
        std::optional<Bytes> localBytes;
        std::optional<ItemFile::DecodedOverview> local;
        uint64_t localVersion = 0;
        uint64_t remoteVersion = 0;
        std::optional<std::string> listedEtag;
    };

    void reconcile(const UUID& id) {
        Item item{id, id.uuidString(), RemotePaths::item(id), store_.itemData(id), std::nullopt, 0, 0, std::nullopt};
        if (item.localBytes) {
            try {
                item.local.emplace(store_.overview(*item.localBytes));
                item.localVersion = item.local->header.version();
            } catch (const std::exception& error) {
                if (isLocked(error)) throw;  // a locked vault is no reason to treat its files as absent
            }
        }
        item.remoteVersion = remoteManifest_->version(id).value_or(0);
        if (auto listed = listing_.find(item.path); listed != listing_.end()) item.listedEtag = listed->second;

        if (!item.local) return noLocalCopy(item);
        bool asksFilter = !(item.local->header.deleted() && item.remoteVersion != 0);
        if (asksFilter && !filter_.includes(item.local->overview)) return staysLocal(item);
        synchronise(item);
    }

    // Case A.
    void noLocalCopy(const Item& item) {
        if (item.remoteVersion == 0) return;
        if (auto skipped = state_.skipped.find(item.key);
            skipped != state_.skipped.end() && skipped->second == item.remoteVersion) {
            versions_[item.key] = item.remoteVersion;
            return;
        }
        FetchedItem fetched = engine_.fetchItem(item.id, item.path, item.remoteVersion);
        if (!filter_.includes(fetched.decoded.overview)) {
            state_.skipped[item.key] = item.remoteVersion;
            versions_[item.key] = item.remoteVersion;
            return;
        }
        pull(item, fetched.object);
        versions_[item.key] = item.remoteVersion;
    }

    // Case B.
    void staysLocal(const Item& item) {
        localOnly_[item.key] = item.localVersion;
        if (item.remoteVersion != 0) versions_[item.key] = item.remoteVersion;
    }

    // Case C.
    void synchronise(const Item& item) {
        const Bytes& localBytes = *item.localBytes;
        std::string localSha = GitBlob::sha(localBytes);
        bool same = state_.isSame(item.path, item.listedEtag, localSha);
        uint64_t base = state_.baseVersion(item.id);
        bool diverged = item.localVersion > base && item.remoteVersion > base;

        if (diverged && !same) return mergeOrKeep(item, std::move(localSha));
        if (item.remoteVersion <= item.localVersion) {
            if (!same) push(item, localBytes, std::move(localSha));
            versions_[item.key] = item.localVersion;
        } else {
            if (same) throw VaultError::corruptItemData();  // the remote holds our bytes yet claims a newer version
            pull(item, engine_.fetchItem(item.id, item.path, item.remoteVersion).object);
            versions_[item.key] = item.remoteVersion;
        }
    }

    // Both sides changed since the last sync, as far as the state knows. A state that lost its memory (no "sync.json",
    // a store whose ETags say nothing about the bytes) cannot tell an identical copy from a diverged one, so the
    // bytes decide: identical copies are kept as they are, never merged.
    void mergeOrKeep(const Item& item, std::string localSha) {
        const Bytes& localBytes = *item.localBytes;
        auto object = remote_.get(item.path);
        if (!object) throw SyncError::notFound(item.path);
        if (object->data == localBytes) {
            state_.record(item.path, object->etag, std::move(localSha));
            if (item.localVersion < item.remoteVersion) throw VaultError::corruptItemData();
            versions_[item.key] = item.localVersion;
            return;
        }
        engine_.checkFetched(item.id, *object, item.remoteVersion);
        Bytes merged = store_.mergeConflict(localBytes, object->data);
        store_.writeRawItem(merged, localBytes);
        std::string etag = remote_.put(item.path, merged, item.listedEtag);
        state_.record(item.path, etag, merged);
        versions_[item.key] = ItemFileHeader::decode(merged).version();
        tally_.change([](SyncReport& report) { ++report.conflicts; });
        tally_.change([](SyncReport& report) { ++report.pushed; });
    }

    void push(const Item& item, const Bytes& bytes, std::string sha) {
        std::string etag = remote_.put(item.path, bytes, item.listedEtag);
        state_.record(item.path, etag, std::move(sha));
        tally_.change([](SyncReport& report) { ++report.pushed; });
    }

    // Replaces the local file only while it still holds what the turn read, so a save made meanwhile wins the race.
    void pull(const Item& item, const RemoteObject& object) {
        store_.writeRawItem(object.data, item.localBytes);
        state_.record(item.path, object.etag, object.data);
        tally_.change([](SyncReport& report) { ++report.pulled; });
    }

    // MARK: Commit

    Outcome commit() {
        Bytes newHeaderHash = ManifestFile::sha256(store_.headerData());
        bool nothingChanged = tally_.value() == tallyAtStart_ && !headerUpload_ &&
                              versions_ == remoteManifest_->versions && remoteManifest_->headerHash == newHeaderHash;
        uint64_t generation = remoteManifest_->generation;
        if (!nothingChanged) {
            generation = nextGeneration(remoteManifest_->generation, localManifest_->generation);
            // The remote manifest names the header the remote holds: the one sent, or else the one it already named.
            // The local header may have changed since it was settled (a password change meanwhile); the next round
            // sends that one.
            Bytes remoteHeaderHash =
                headerUpload_ ? ManifestFile::sha256(headerUpload_->data) : remoteManifest_->headerHash;
            Manifest newManifest(generation, localManifest_->deviceID, std::move(remoteHeaderHash), versions_);
            remote_.put(RemotePaths::manifest, store_.encodeManifest(newManifest), remoteManifestObject_->etag);
        }

        std::map<std::string, uint64_t> localVersions = versions_;
        for (const auto& [key, version] : localOnly_) localVersions[key] = version;
        Manifest localManifest(generation, localManifest_->deviceID, newHeaderHash, std::move(localVersions));

        // The box keeps the working state with the old floor: with a batching store nothing is committed until the
        // batch is published, and the run moves the final state into the box only then.
        stateBox_.store(state_);
        SyncState finalState = state_;
        finalState.lastGeneration = generation;
        finalState.synced = versions_;
        finalState.lastSyncAt = now();
        tally_.change([&](SyncReport& report) { report.generation = generation; });
        return Outcome{tally_.value(), std::move(localManifest), std::move(finalState)};
    }

    SyncEngine& engine_;
    VaultStore& store_;
    RemoteStore& remote_;
    const SyncFilter& filter_;
    Tally& tally_;
    StateBox& stateBox_;

    SyncState state_;
    SyncReport tallyAtStart_;
    std::optional<Manifest> localManifest_;
    std::optional<RemoteObject> remoteManifestObject_;
    std::optional<Manifest> remoteManifest_;
    std::optional<RemoteObject> headerUpload_;  // the local header and the remote header's ETag it replaces
    std::map<std::string, std::string> listing_;
    std::map<std::string, uint64_t> versions_;
    std::map<std::string, uint64_t> localOnly_;
};

SyncEngine::Outcome SyncEngine::round(Tally& tally, StateBox& stateBox) { return Round(*this, tally, stateBox).run(); }

SyncEngine::FetchedItem SyncEngine::fetchItem(const UUID& id, const std::string& path, uint64_t expectedVersion) {
    auto object = remote_->get(path);
    if (!object) throw SyncError::notFound(path);
    ItemFile::DecodedOverview decoded = checkFetched(id, *object, expectedVersion);
    return FetchedItem{std::move(*object), std::move(decoded)};
}

ItemFile::DecodedOverview SyncEngine::checkFetched(const UUID& id, const RemoteObject& object,
                                                   uint64_t expectedVersion) {
    ItemFile::DecodedOverview decoded = store_->verifyRemoteItem(object.data, expectedVersion);
    if (decoded.header.id() != id) throw VaultError::corruptItemData();
    return decoded;
}

// MARK: - Initial push

SyncEngine::Outcome SyncEngine::initialPush(Tally& tally, SyncState state) {
    Bytes localHeader = store_->headerData();
    std::string localHeaderSha = GitBlob::sha(localHeader);
    auto remoteHeader = remote_->get(RemotePaths::header);
    bool headerInPlace = remoteHeader && remoteHeader->etag == localHeaderSha && remoteHeader->data == localHeader;
    if (!headerInPlace) {
        std::optional<std::string> ifMatch;
        if (remoteHeader) ifMatch = remoteHeader->etag;
        std::string etag = remote_->put(RemotePaths::header, localHeader, ifMatch);
        state.record(RemotePaths::header, etag, std::move(localHeaderSha));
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
    state.lastSyncAt = now();
    tally.change([&](SyncReport& report) { report.generation = generation; });
    return Outcome{tally.value(), Manifest(generation, current.deviceID, headerHash, std::move(localVersions)),
                   std::move(state)};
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
        return Manifest::fromJSON(JSONCoding::decode(ByteView(data.data(), data.size() - ManifestFile::macBytes)));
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

// Removes what a failed bootstrap made: the folder with its content, then the parents it had to create, as long as
// they are empty. Failures are ignored: the caller reports the error that caused the clean-up.
void removeMade(const fs::path& folder, const std::vector<fs::path>& parents) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) ::rmdir(it->c_str());
}

}  // namespace

std::shared_ptr<VaultStore> SyncEngine::bootstrap(RemoteStore& remote, const fs::path& into,
                                                  const SecureBytes& password, const UUID& deviceID) {
    fs::path target = into.lexically_normal();
    if (!target.has_filename()) target = target.parent_path();  // "work.vault/" names work.vault
    if (VaultStore::exists(target)) throw VaultError::io("A vault already exists at " + into.string());

    fs::path staging =
        target.parent_path() / ("." + target.filename().string() + ".bootstrap-" + UUID::random().uuidString());
    std::vector<fs::path> made = makeFolders(staging / "items");
    // The folders above the staging folder that this call made; the staging folder itself is removed whole.
    std::vector<fs::path> parents(made.begin(), made.end() - std::min<size_t>(made.size(), 2));
    SyncState state;
    try {
        auto batching = dynamic_cast<BatchingRemoteStore*>(&remote);
        Download download = batching ? batching->withBatch([&] { return downloadAll(remote); }) : downloadAll(remote);
        AtomicFile::write(download.header.data, staging / VaultHeader::fileName);
        AtomicFile::write(download.manifest.data, staging / Manifest::fileName);
        for (const auto& [id, path, object] : download.items) {
            AtomicFile::write(object.data, staging / "items" / (id.uuidString() + RemotePaths::itemSuffix));
            state.record(path, object.etag, object.data);
        }
        if (::rename(staging.c_str(), target.c_str()) != 0)
            throw VaultError::io(std::string("rename: ") + std::strerror(errno));
    } catch (...) {
        removeMade(staging, parents);
        throw;
    }

    try {
        std::shared_ptr<VaultStore> store = VaultStore::open(target, deviceID);
        store->unlock(password);
        Manifest adopted = store->manifest();
        state.lastGeneration = adopted.generation;
        state.synced = adopted.versions;
        state.lastSyncAt = now();
        store->saveSyncState(state);
        return store;
    } catch (...) {
        removeMade(target, parents);
        throw;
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
