#include "Store/VaultStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "Crypto/AEAD.h"
#include "Crypto/VaultKey.h"
#include "Model/CanonicalText.h"
#include "Model/JSONCoding.h"
#include "Model/ManifestFile.h"
#include "Model/Timestamp.h"
#include "Store/AtomicFile.h"
#include "Store/CommonCopy.h"
#include "Store/ItemMerge.h"
#include "Store/SyncBases.h"
#include "Store/SyncNotes.h"
#include "Store/VaultFiles.h"
#include "Sync/GitBlob.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

namespace drovane {

namespace fs = std::filesystem;

namespace {

const std::string itemExtension = ".vitem";
const std::string localExtension = ".local";

Manifest placeholderManifest(const UUID& deviceID) { return Manifest(0, deviceID, Bytes(), {}); }

// The UUID of an item file name ("<UUID>.vitem", either case), or nullopt for any other name.
std::optional<UUID> itemIDFromFileName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.size() <= itemExtension.size()) return std::nullopt;
    if (name.compare(name.size() - itemExtension.size(), itemExtension.size(), itemExtension) != 0) return std::nullopt;
    return UUID::parse(std::string_view(name).substr(0, name.size() - itemExtension.size()));
}

std::string itemFileName(const UUID& id) { return id.uuidString() + itemExtension; }

// Whether `name`, an item file name that spells `id` in another case than the canonical upper-case name, is the
// item's file. File names compare as UUIDs, so it is: it takes the canonical name, which every operation by ID uses,
// unless another file holds that name already (that one is then the item's file, and this a stray copy). On a file
// system that ignores case the two names are one file.
bool adoptUnderCanonicalName(const fs::path& items, const std::string& name, const UUID& id) {
    const fs::path listed = items / name, canonical = items / itemFileName(id);
    struct stat canonicalStatus {};
    struct stat listedStatus {};
    if (::lstat(canonical.c_str(), &canonicalStatus) == 0)
        return ::lstat(listed.c_str(), &listedStatus) == 0 && listedStatus.st_dev == canonicalStatus.st_dev &&
               listedStatus.st_ino == canonicalStatus.st_ino;
    ::rename(listed.c_str(), canonical.c_str());  // if this fails, the file cannot be read by its ID: it is corrupt
    return true;
}

bool isValidLocalSecretName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; });
}

// The manifest's versions by item, so that a listing finds each in a hash table rather than by walking the map of
// key texts. Only entries under the canonical upper-case key count, as Manifest::version finds no other.
std::unordered_map<UUID, uint64_t> versionsByItem(const Manifest& manifest) {
    std::unordered_map<UUID, uint64_t> byItem;
    byItem.reserve(manifest.versions.size());
    for (const auto& [key, version] : manifest.versions) {
        bool upperCase = std::none_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        if (auto id = UUID::parse(key); id && upperCase) byItem.emplace(*id, version);
    }
    return byItem;
}

// Newest `updatedAt` first; equal times keep their order. Each overview moves once, not once per step of a sort.
std::vector<ItemOverview> newestFirst(std::vector<ItemOverview> items) {
    std::vector<std::pair<Timestamp, size_t>> order;
    order.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) order.emplace_back(items[i].updatedAt, i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<ItemOverview> sorted;
    sorted.reserve(items.size());
    for (const auto& [time, index] : order) sorted.push_back(std::move(items[index]));
    return sorted;
}

bool isAuthOrCorruptData(const VaultError& e) {
    return e.kind() == VaultError::Kind::authenticationFailed || e.kind() == VaultError::Kind::corruptItemData;
}

// What `decode` makes of the bytes of item `id`'s `file`. Contents that do not open, or are another item's, are
// VaultError::corruptItem(id); a read failure is the io error of the read.
template <typename Decode>
auto decodedItemFile(const fs::path& file, const UUID& id, Decode decode) {
    try {
        return decode(VaultFiles::read(file, itemFileName(id)));
    } catch (const VaultError& e) {
        if (isAuthOrCorruptData(e)) throw VaultError::corruptItem(id);
        throw;
    }
}

// Whether the details box of the item file `data` opens (ItemFile::checkDetails).
bool detailsOpen(ByteView data, const VaultKeys& keys, GuardedScratch& scratch) {
    try {
        ItemFile::checkDetails(data, keys, scratch);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The details of an item file whose header is `header`: a tombstone has no fields, but may keep the history an earlier
// merge gave it.
ItemDetails detailsOf(ByteView file, const ItemFileHeader& header, const VaultKeys& keys) {
    if (!header.deleted()) return ItemFile::decodeDetails(file, keys);
    try {
        return ItemDetails(ItemFields(), ItemFile::decodeDetails(file, keys).history);
    } catch (const VaultError& error) {
        if (error.kind() != VaultError::Kind::corruptItemData) throw;
        return ItemDetails();  // no details box
    }
}

// The copy an item file holds, with its header; the decoders' errors pass through.
std::pair<ItemFileHeader, ItemMerge::Side> sideOf(ByteView file, const VaultKeys& keys) {
    ItemFile::DecodedOverview decoded = ItemFile::decodeOverview(file, keys);
    ItemDetails details = detailsOf(file, decoded.header, keys);
    return {decoded.header, ItemMerge::Side{std::move(decoded.overview), std::move(details), decoded.header.deleted()}};
}

// Whether `details` hold every non-empty value of `other` (current or earlier) as a current or earlier value.
bool holdsEveryValue(const ItemDetails& details, const ItemDetails& other) {
    auto holds = [&](const std::string& field, const std::string& value) {
        return ItemMerge::holdsValue(details, field, value);
    };
    for (const auto& [field, value] : other.fields)
        if (!value.empty() && !holds(field, value)) return false;
    return std::all_of(other.history.begin(), other.history.end(),
                       [&](const SecretRevision& r) { return holds(r.field, r.value); });
}

// Whether the item file `a` (whose overview is `aOverview`) wins a merge against `b`, which it is compared with as the
// remote side: the later edit wins; equal times fall back to the greater content identity (`a` when equal), so every
// device picks the same winner.
bool winsMerge(ByteView a, const ItemOverview& aOverview, ByteView b, const ItemOverview& bOverview) {
    if (aOverview.updatedAt != bOverview.updatedAt) return aOverview.updatedAt > bOverview.updatedAt;
    std::string aSHA = GitBlob::sha(a), bSHA = GitBlob::sha(b);
    return aSHA == bSHA || aSHA > bSHA;
}

// Why the manifest's item `key` has no file here: missing, unless the sync state says the last sync (or the join)
// passed it over for its copy on the remote; whether this computer held a copy before is whether both sides ever held
// a version of it.
ItemFileProblem notHere(const SyncState& state, const std::string& key) {
    auto passed = state.passedOver.find(key);
    if (passed == state.passedOver.end()) return {ItemFileProblem::Kind::missing};
    ItemFileProblem problem{ItemFileProblem::Kind::passedOver};
    switch (passed->second) {
        case UnappliedItem::Reason::damaged:
            problem.remoteCopy = ItemFileProblem::RemoteCopy::damaged;
            break;
        case UnappliedItem::Reason::missing:
            problem.remoteCopy = ItemFileProblem::RemoteCopy::missing;
            break;
        case UnappliedItem::Reason::older:
            problem.remoteCopy = ItemFileProblem::RemoteCopy::older;
            break;
    }
    problem.heldBefore = state.synced.contains(key);
    return problem;
}

void setMode(const fs::path& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0) throw VaultError::io(std::strerror(errno));
}

// Creates `folder` and its missing parents with mode 0700, adding each folder it makes to `made` (outermost first)
// so that a failure further on can remove them again.
void createFolders(const fs::path& folder, std::vector<fs::path>& made) {
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        std::error_code error;
        fs::file_status status = fs::status(p, error);
        if (status.type() == fs::file_type::none) throw VaultError::io(error.message());
        if (status.type() != fs::file_type::not_found) break;
        missing.insert(missing.begin(), p);
        if (p == p.parent_path()) break;
    }
    for (const auto& p : missing) {
        if (::mkdir(p.c_str(), 0700) == 0)
            made.push_back(p);
        else if (errno != EEXIST)
            throw VaultError::io(std::strerror(errno));
    }
}

}  // namespace

VaultStore::VaultStore(fs::path url, VaultHeader header, Manifest manifest, UUID deviceID, WallClock clock)
    : url_(std::move(url)),
      deviceID_(deviceID),
      clock_(std::move(clock)),
      header_(std::move(header)),
      manifest_(std::move(manifest)) {}

bool VaultStore::exists(const fs::path& folder) {
    std::error_code ignored;
    return fs::exists(folder / VaultHeader::fileName, ignored);
}

std::shared_ptr<VaultStore> VaultStore::create(const fs::path& folder, const SecureBytes& password,
                                               const KDFParams& kdfParams, const UUID& deviceID, WallClock clock) {
    if (exists(folder)) throw VaultError::io("A vault already exists at " + folder.string());

    std::vector<fs::path> madeFolders;
    bool wroteHeader = false, wroteManifest = false;
    try {
        createFolders(folder / "items", madeFolders);
        setMode(folder, 0700);
        SecureBytes vaultKey = VaultKey::generate();
        KeySlot slot = KeySlot::makePassword(password, vaultKey, kdfParams);
        Timestamp created = clock();
        VaultHeader header(UUID::random(), created, created, {slot});
        Bytes headerBytes = header.encoded();
        Manifest manifest(0, deviceID, ManifestFile::sha256(headerBytes), {});

        std::shared_ptr<VaultStore> store(
            new VaultStore(folder, std::move(header), std::move(manifest), deviceID, std::move(clock)));
        store->readTouchIDSlot();
        auto keys = std::make_unique<VaultKeys>(vaultKey);  // derived before the key moves into the store
        store->installKeys(std::move(keys), std::move(vaultKey));
        // The manifest goes first and the header last: "vault.vhdr" is what marks a folder as holding a vault, so
        // a failure before it leaves a folder that can simply be created again.
        wroteManifest = true;
        store->writeManifest(false);
        wroteHeader = true;
        AtomicFile::write(headerBytes, folder / VaultHeader::fileName);
        return store;
    } catch (...) {
        std::error_code ignored;
        if (wroteHeader) fs::remove(folder / VaultHeader::fileName, ignored);
        if (wroteManifest) fs::remove(folder / Manifest::fileName, ignored);
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) fs::remove(*it, ignored);  // empty only
        throw;
    }
}

std::shared_ptr<VaultStore> VaultStore::open(const fs::path& folder, const UUID& deviceID, WallClock clock) {
    Bytes data = VaultFiles::read(folder / VaultHeader::fileName, VaultHeader::fileName);
    // A crash between writing a temporary file and renaming it leaves the temporary behind. Only this machine writes
    // here, and its writers hold their temporary files locked, so every unlocked one is left over.
    AtomicFile::removeStaleTemporaries(folder, std::chrono::seconds(0));
    AtomicFile::removeStaleTemporaries(folder / "items", std::chrono::seconds(0));
    AtomicFile::removeStaleTemporaries(folder / SyncBases::folderName, std::chrono::seconds(0));
    VaultHeader header = VaultHeader::decode(data);
    std::shared_ptr<VaultStore> store(
        new VaultStore(folder, std::move(header), placeholderManifest(deviceID), deviceID, std::move(clock)));
    store->readTouchIDSlot();
    store->adoptStoppedPulls();
    return store;
}

// A pulled file looks like a change made here until the state records it; a save over it before the next sync would
// turn the other computer's version into a conflict.
void VaultStore::adoptStoppedPulls() {
    try {
        if (notedPulls().empty()) return;
        SyncState state = loadSyncState();
        if (adoptNotedPulls(state)) saveSyncState(std::move(state));
    } catch (const std::exception&) {
        // Left to the next sync, which adopts them itself or refuses an unreadable state.
    }
}

VaultHeader VaultStore::header() const {
    std::lock_guard guard(snapshotMutex_);
    return header_;
}

Manifest VaultStore::manifest() const {
    std::lock_guard guard(snapshotMutex_);
    return manifest_;
}

bool VaultStore::hasSecureEnclaveSlot() const {
    std::lock_guard guard(snapshotMutex_);
    return touchIDSlot_.has_value();
}

std::optional<KeySlot> VaultStore::secureEnclaveSlot() const {
    std::lock_guard guard(snapshotMutex_);
    return touchIDSlot_;
}

std::optional<uint64_t> VaultStore::itemVersion(const UUID& id) const {
    std::lock_guard guard(snapshotMutex_);
    return manifest_.version(id);
}

void VaultStore::setManifest(Manifest manifest) {
    std::lock_guard guard(snapshotMutex_);
    manifest_ = std::move(manifest);
    manifestText_.reset();
}

void VaultStore::readTouchIDSlot() {
    try {
        auto data = VaultFiles::readIfPresent(url_ / touchIDSlotFileName, touchIDSlotFileName);
        if (!data) return;
        KeySlot slot = KeySlot::fromJSON(JSONCoding::decode(*data));
        if (!slot.isSecureEnclave()) return;
        std::lock_guard guard(snapshotMutex_);
        touchIDSlot_ = std::move(slot);
    } catch (const std::exception&) {
        // An unreadable device slot is ignored: the password still unlocks.
    }
}

// MARK: - Unlocking

void VaultStore::installKeys(std::unique_ptr<VaultKeys> keys, SecureBytes vaultKey) {
    if (keys_) keys_->wipe();
    if (vaultKey_) vaultKey_->wipe();
    keys_ = std::move(keys);
    vaultKey_ = std::make_unique<SecureBytes>(std::move(vaultKey));
    unlocked_ = true;
}

const VaultKeys& VaultStore::requireKeys() const {
    if (!keys_) throw VaultError::locked();
    return *keys_;
}

void VaultStore::unlock(const SecureBytes& password) {
    std::optional<KeySlot> slot;
    {
        std::lock_guard guard(snapshotMutex_);
        slot = header_.firstPasswordSlot();
    }
    try {
        if (!slot) throw VaultError::corruptHeader();
        SecureBytes vaultKey = slot->unwrap(password);  // Argon2id, outside the store's lock
        unlock(vaultKey, true);
    } catch (...) {
        lock();
        throw;
    }
}

void VaultStore::unlockWithVaultKey(const SecureBytes& vaultKey) { unlock(vaultKey, false); }

void VaultStore::unlock(const SecureBytes& vaultKey, bool headerProven) {
    std::lock_guard guard(mutex_);
    try {
        if (vaultKey.count() != VaultKey::byteCount) throw VaultError::authenticationFailed();
        auto keys = std::make_unique<VaultKeys>(vaultKey);
        Manifest decoded = placeholderManifest(deviceID_);
        Bytes manifestBytes = VaultFiles::read(url_ / Manifest::fileName, Manifest::fileName);
        try {
            decoded = ManifestFile::decode(manifestBytes, keys->manifest());
        } catch (const VaultError&) {
            throw VaultError::corruptManifest();
        }
        Bytes headerBytes = VaultFiles::read(url_ / VaultHeader::fileName, VaultHeader::fileName);
        Bytes hash = ManifestFile::sha256(headerBytes);
        if (hash == decoded.headerHash) {
            setManifest(std::move(decoded));
            manifestOnDisk_ = true;
            installKeys(std::move(keys), vaultKey.clone());
        } else if (headerProven) {
            decoded.headerHash = hash;
            setManifest(std::move(decoded));
            installKeys(std::move(keys), vaultKey.clone());
            writeManifest(true);
        } else {
            throw VaultError::corruptManifest();
        }
        migrateLegacyTouchIDSlot();
    } catch (...) {
        // A failed unlock never leaves keys behind, even when it failed after installing them.
        lock();
        throw;
    }
}

void VaultStore::migrateLegacyTouchIDSlot() {
    VaultHeader current = header();
    auto firstEnclave =
        std::find_if(current.slots.begin(), current.slots.end(), [](const KeySlot& s) { return s.isSecureEnclave(); });
    if (firstEnclave == current.slots.end()) return;
    if (!hasSecureEnclaveSlot()) writeTouchIDSlot(*firstEnclave);
    std::erase_if(current.slots, [](const KeySlot& s) { return s.isSecureEnclave(); });
    writeHeader(current);
}

void VaultStore::writeTouchIDSlot(const KeySlot& slot) {
    AtomicFile::write(JSONCoding::encode(slot.toJSON()), url_ / touchIDSlotFileName);
    std::lock_guard guard(snapshotMutex_);
    touchIDSlot_ = slot;
}

void VaultStore::writeHeader(const VaultHeader& header) {
    requireKeys();
    replaceHeader(header, header.encoded(), true);
}

void VaultStore::replaceHeader(VaultHeader header, const Bytes& bytes, bool bumpingGeneration) {
    AtomicFile::write(bytes, url_ / VaultHeader::fileName);
    {
        std::lock_guard guard(snapshotMutex_);
        header_ = std::move(header);
        manifest_.headerHash = ManifestFile::sha256(bytes);
    }
    writeManifest(bumpingGeneration);
}

void VaultStore::writeManifest(bool bumpingGeneration) {
    const VaultKeys& keys = requireKeys();
    {
        std::lock_guard snapshot(snapshotMutex_);  // the in-memory change stays even when the write fails
        if (bumpingGeneration) manifest_.generation += 1;
        manifest_.deviceID = deviceID_;
    }
    // Every writer of manifest_ holds mutex_, as every caller of this function does, so it is read without a copy.
    manifestOnDisk_ = false;
    if (!manifestText_ || manifestText_->count() != manifest_.versions.size())
        manifestText_.emplace(manifest_.versions);
    AtomicFile::write(ManifestFile::encode(manifest_, *manifestText_, keys.manifest()), url_ / Manifest::fileName);
    manifestOnDisk_ = true;
}

void VaultStore::lock() {
    std::lock_guard guard(mutex_);
    if (keys_) keys_->wipe();
    if (vaultKey_) vaultKey_->wipe();
    keys_.reset();
    vaultKey_.reset();
    knownItems_.clear();
    listedItemsFolder_.reset();
    overviewScratch_.reset();
    unlocked_ = false;
}

void VaultStore::addSecureEnclaveSlot(const KeySlot& slot) {
    std::lock_guard guard(mutex_);
    if (slot.isPassword()) throw VaultError::cryptoFailure();
    requireKeys();
    writeTouchIDSlot(slot);
}

void VaultStore::removeSecureEnclaveSlots() {
    std::lock_guard guard(mutex_);
    {
        std::lock_guard snapshot(snapshotMutex_);
        touchIDSlot_.reset();
    }
    fs::path path = url_ / touchIDSlotFileName;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw VaultError::io(std::strerror(errno));
}

void VaultStore::changePassword(const SecureBytes& oldPassword, const SecureBytes& newPassword,
                                const KDFParams& kdfParams) {
    std::lock_guard guard(mutex_);
    if (!vaultKey_) throw VaultError::locked();
    VaultHeader next = header();
    auto slot = std::find_if(next.slots.begin(), next.slots.end(), [](const KeySlot& s) { return s.isPassword(); });
    if (slot == next.slots.end()) throw VaultError::corruptHeader();
    SecureBytes unwrapped = slot->unwrap(oldPassword);
    if (!(unwrapped == *vaultKey_)) throw VaultError::authenticationFailed();
    *slot = KeySlot::makePassword(newPassword, *vaultKey_, kdfParams);
    // Later than the header it replaces, even on a clock that went back or within its millisecond: computers take
    // the later header for the newer one, and this one must never lose to its own predecessor.
    next.updatedAt = std::max(clock_(), millisecondPrecision(next.updatedAt + 0.001));
    writeHeader(next);
}

// MARK: - Items

fs::path VaultStore::itemPath(const UUID& id) const { return itemsURL() / itemFileName(id); }

std::optional<Bytes> VaultStore::currentItemFile(const UUID& id) {
    try {
        auto data = VaultFiles::readIfPresent(itemPath(id), itemFileName(id));
        // A file stored under another item's name is not this item's: nothing of it may pass into this one.
        if (data && ItemFile::decodeHeader(*data).id() != id) return std::nullopt;
        return data;
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable file is treated as absent: nothing of it can be kept
    }
}

uint64_t VaultStore::nextVersion(const UUID& id, const std::optional<Bytes>& currentFile) {
    uint64_t current;
    {
        std::lock_guard snapshot(snapshotMutex_);  // no copy of the manifest: saves must stay cheap in large vaults
        current = manifest_.version(id).value_or(0);
    }
    // A sync round writes pulled item files first and the manifest at its end: a save in between must still number
    // above the file it replaces, or the round's manifest would make the saved file look rolled back.
    try {
        if (currentFile) current = std::max(current, ItemFile::decodeHeader(*currentFile).version());
    } catch (const std::exception&) {
        // An unreadable header has no version to respect.
    }
    return current + 1;
}

VaultStore::LoadResult VaultStore::loadOverviews() {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    // Every writer of manifest_ holds mutex_, as this does, so it is read without a copy; entries to raise are
    // collected and entered at the end.
    const Manifest& manifest = manifest_;
    const std::unordered_map<UUID, uint64_t> versions = versionsByItem(manifest);
    std::vector<std::pair<UUID, uint64_t>> raised;
    std::vector<ItemOverview> items;
    LoadResult result;
    std::unordered_set<UUID> seen;  // a set: a vault of thousands of items must not be listed in quadratic time
    size_t listedAndSeen = 0;
    GuardedScratch scratch;  // one guarded buffer for every overview box, not one mapping per item

    const std::vector<std::string> names = VaultFiles::list(itemsURL());
    const FileDescriptor folder = VaultFiles::openFolder(itemsURL());
    items.reserve(names.size());
    for (const std::string& name : names) {
        auto id = itemIDFromFileName(name);
        if (!id) continue;
        if (name != itemFileName(*id) && !adoptUnderCanonicalName(itemsURL(), name, *id)) continue;
        auto entry = versions.find(*id);
        std::optional<uint64_t> known;
        if (entry != versions.end()) known = entry->second;
        if (seen.insert(*id).second && known) ++listedAndSeen;
        const auto cannotOpen = [&](ItemFileProblem problem) {
            result.corrupt.push_back(*id);
            result.fileProblems[*id] = problem;
        };
        Bytes data;
        if (const int error = VaultFiles::readInto(folder, itemFileName(*id), data)) {
            // Gone since the listing, or a link to nothing: either way there is no file to read.
            cannotOpen(error == ENOENT ? ItemFileProblem{ItemFileProblem::Kind::missing}
                                       : ItemFileProblem{ItemFileProblem::Kind::notReadable, error});
            continue;
        }
        std::optional<ItemFile::DecodedOverview> decoded;
        try {
            decoded = ItemFile::decodeOverview(data, keys, scratch);
            if (decoded->header.id() != *id) throw VaultError::corruptItemData();
        } catch (const std::exception&) {
            cannotOpen({ItemFileProblem::Kind::damaged});
            continue;
        }
        uint64_t fileVersion = decoded->header.version();
        if (known && *known > fileVersion) {
            cannotOpen({ItemFileProblem::Kind::olderCopy});  // rolled back
            continue;
        }
        if ((known && *known < fileVersion) || (!known && fileVersion != 0)) raised.emplace_back(*id, fileVersion);
        if (decoded->header.deleted()) continue;
        // Listed by its title, yet counted as unreadable when its details do not open: the person is told before
        // opening it. A category record whose details do not open keeps its name, with the default look.
        if (decoded->overview.type != ItemType::category && !detailsOpen(data, keys, scratch))
            result.corrupt.push_back(*id);
        items.push_back(std::move(decoded->overview));
    }
    // Seen items that account for every entry leave none missing, and spare parsing every key.
    if (listedAndSeen != manifest.versions.size()) {
        // Items this computer's sync selection keeps away are listed by the manifest but are simply not here, and so
        // are items the sync passed over for their copy on the remote.
        SyncState state;
        try {
            state = loadSyncState();
        } catch (const VaultError&) {
            // Without a readable sync state nothing is known to be kept away or passed over.
        }
        for (const UUID& listed : manifest.itemIDs()) {
            const std::string key = listed.uuidString();
            if (seen.contains(listed) || state.skipped.contains(key)) continue;
            result.corrupt.push_back(listed);
            result.fileProblems[listed] = notHere(state, key);
        }
    }

    if (!raised.empty()) {
        Manifest before = manifest_;
        {
            std::lock_guard snapshot(snapshotMutex_);
            for (const auto& [id, version] : raised) manifest_.set(version, id);
            manifestText_.reset();
        }
        try {
            writeManifest(true);
        } catch (const VaultError& error) {
            // A full or read-only disk: the listing stands, and the repair waits for a later listing.
            if (error.kind() != VaultError::Kind::io) throw;
            setManifest(std::move(before));
        }
    }
    result.items = newestFirst(std::move(items));
    return result;
}

ItemDetails VaultStore::details(const UUID& id) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    return decodedItemFile(itemPath(id), id, [&](const Bytes& data) {
        if (ItemFile::decodeHeader(data).id() != id) throw VaultError::corruptItemData();
        return ItemFile::decodeDetails(data, keys);
    });
}

void VaultStore::checkDetails(ByteView data) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    const ItemFileHeader header = ItemFile::decodeHeader(data);
    if (!overviewScratch_) overviewScratch_.emplace();
    try {
        ItemFile::checkDetails(data, keys, *overviewScratch_);
    } catch (const VaultError& e) {
        if (isAuthOrCorruptData(e)) throw VaultError::corruptItem(header.id());
        throw;
    }
}

ItemOverview VaultStore::save(ItemOverview overview, const ItemDetails& details, bool stampingNow) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    if (stampingNow) overview.updatedAt = clock_();
    std::optional<Bytes> currentFile = currentItemFile(overview.id());
    uint64_t version = nextVersion(overview.id(), currentFile);

    std::optional<ItemDetails> withHistory;
    if (version >= 2 && currentFile) {
        try {
            withHistory = details.recordingChanges(ItemFile::decodeDetails(*currentFile, keys), overview.updatedAt);
        } catch (const std::exception&) {
            // An unreadable earlier version cannot contribute history; the new details are stored as given.
        }
    }
    const ItemFile::CopyRecord record = recordOver(overview.id(), currentFile);
    Bytes file = ItemFile::encode(overview, withHistory ? &*withHistory : &details, version, false, keys,
                                  record.madeFrom, &*record.seen);
    replaceItem(overview.id(), file, version);
    return overview;
}

VaultStore::ItemCopy VaultStore::readForEdit(const UUID& id) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    return decodedItemFile(itemPath(id), id, [&](Bytes data) {
        ItemFile::DecodedOverview decoded = ItemFile::decodeOverview(data, keys);
        if (decoded.header.id() != id) throw VaultError::corruptItemData();
        if (decoded.header.deleted()) throw deletedItem(id);
        ItemDetails details = ItemFile::decodeDetails(data, keys);
        return ItemCopy{std::move(decoded.overview), std::move(details), std::move(data)};
    });
}

VaultError VaultStore::deletedItem(const UUID& id) {
    return VaultError::io("Item " + id.uuidString() + " was deleted.");
}

ItemOverview VaultStore::save(ItemOverview overview, const ItemDetails& details, ByteView base) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    const UUID id = overview.id();
    std::optional<Bytes> currentFile = currentItemFile(id);
    // Nothing came between the read and this save: it is written as it is.
    if (!currentFile || std::ranges::equal(*currentFile, base)) return save(std::move(overview), details);
    std::optional<std::pair<ItemFileHeader, ItemMerge::Side>> current;
    try {
        current = sideOf(*currentFile, keys);
    } catch (const VaultError& error) {
        if (error.kind() == VaultError::Kind::cryptoFailure) throw;
    }
    if (!current) return save(std::move(overview), details);  // an unreadable file holds nothing to keep

    overview.updatedAt = clock_();
    const Timestamp stamp = overview.updatedAt;
    ItemMerge::Side edit{std::move(overview), details, false};
    ItemMerge::Side& now = current->second;
    std::optional<ItemMerge::Side> baseSide;
    try {
        auto [header, side] = sideOf(base, keys);
        // A current file older than the base (a backup put back) did not change since the edit began: it lost the
        // base's values, and a rebase onto it would take that loss for a change.
        if (header.id() == id && !header.deleted() && header.version() <= current->first.version())
            baseSide = std::move(side);
    } catch (const VaultError& error) {
        if (error.kind() == VaultError::Kind::cryptoFailure) throw;
    }
    ItemMerge::Side written = edit;
    if (now.deleted) {
        // A deletion came while the item was open: the save, made on a live copy after it, brings the item back
        // whatever the two clocks say, keeping what the save replaced and what the deleted copy held.
        edit.details = edit.details.recordingChanges(baseSide ? baseSide->details : now.details, stamp);
        written = merged(edit, now);
    } else if (baseSide) {
        ItemMerge::Rebased rebased = ItemMerge::rebase(*baseSide, edit, now);
        // The edit side continues the current history as a save does.
        rebased.edit.details = rebased.edit.details.recordingChanges(now.details, stamp);
        written = rebased.conflicting ? mergedEdit(rebased.edit, rebased.current) : std::move(rebased.edit);
    } else {
        // The base no longer opens or is newer than the file: the two copies merge as a sync merges them.
        edit.details = edit.details.recordingChanges(now.details, stamp);
        written = mergedEdit(edit, now);
    }
    const uint64_t version = nextVersion(id, currentFile);
    replaceItem(id, encodeSide(written, version, recordOver(id, currentFile, base)), version);
    return written.overview;
}

ItemMerge::Side VaultStore::merged(const ItemMerge::Side& winner, const ItemMerge::Side& loser) {
    return ItemMerge::mergeCopies(winner, loser, mergeStamp(winner));
}

Timestamp VaultStore::mergeStamp(const ItemMerge::Side& winner) {
    // The time of the merge, yet never before the edit it kept: a merge made where the clock runs behind would
    // otherwise let the copy it overruled win the next merge against it.
    return std::max(millisecondPrecision(clock_()), winner.overview.updatedAt);
}

ItemMerge::Side VaultStore::mergedEdit(const ItemMerge::Side& edit, const ItemMerge::Side& current) {
    // The later of the two wins; the edit when both carry one time, as the one the person has just seen.
    const bool editWins = edit.overview.updatedAt >= current.overview.updatedAt;
    return merged(editWins ? edit : current, editWins ? current : edit);
}

Bytes VaultStore::encodeSide(const ItemMerge::Side& side, uint64_t version, const ItemFile::CopyRecord& record) {
    // A tombstone keeps a details box only when it has history to keep (a merge gave it some).
    const bool withDetails = !side.deleted || !side.details.history.empty();
    return ItemFile::encode(side.overview, withDetails ? &side.details : nullptr, version, side.deleted, requireKeys(),
                            record.madeFrom, record.seen ? &*record.seen : nullptr);
}

void VaultStore::deleteItem(const UUID& id) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    Timestamp stamp = clock_();
    std::optional<Bytes> currentFile = currentItemFile(id);
    std::optional<ItemOverview> overview;
    if (currentFile) {
        try {
            overview = ItemFile::decodeOverview(*currentFile, keys).overview;
        } catch (const std::exception&) {
            // An unreadable overview gives way to the placeholder below.
        }
    }
    if (!overview)
        overview.emplace(id, ItemType::secureNote, "Deleted item", std::nullopt, std::vector<std::string>{},
                         std::vector<std::string>{}, std::vector<std::string>{}, std::nullopt, false, stamp, stamp);
    overview->updatedAt = stamp;
    uint64_t version = nextVersion(id, currentFile);
    const ItemFile::CopyRecord record = recordOver(id, currentFile);
    Bytes file = ItemFile::encode(*overview, nullptr, version, true, keys, record.madeFrom, &*record.seen);
    replaceItem(id, file, version);
}

ItemFile::CopyRecord VaultStore::recordOver(const UUID& id, const std::optional<Bytes>& replaced,
                                            std::optional<ByteView> editBase) {
    if (!replaced) return ItemFile::CopyRecord{{}, copyWriter_.next(id, {})};
    ItemFile::CopyRecord was = recordOf(*replaced);
    std::optional<std::string> sha = GitBlob::sha(*replaced);
    if (wentThroughRemote(id, *sha)) {
        try {
            SyncBases::keep(url_, *replaced, *sha);
        } catch (const VaultError&) {
            // Without it a sync merges the item as when no common copy is known: nothing is lost, only more tagged.
        }
    } else {
        sha.reset();
    }
    VersionVector alsoSeen;
    if (editBase)
        if (std::optional<VersionVector> base = recordOf(*editBase).seen) alsoSeen = std::move(*base);
    return ItemFile::CopyRecord{CommonCopy::namedBySave(sha, was.madeFrom),
                                copyWriter_.next(id, was.seen.value_or(VersionVector()), alsoSeen)};
}

ItemFile::CopyRecord VaultStore::recordOf(ByteView file) {
    try {
        return ItemFile::decodeRecord(file, requireKeys());
    } catch (const VaultError& error) {
        if (error.kind() != VaultError::Kind::corruptItemData) throw;
        return {};
    }
}

bool VaultStore::wentThroughRemote(const UUID& id, const std::string& sha) {
    const std::string path = RemotePaths::item(id);
    // Noted before the transfer or the local write, so that a save that comes first still sees it.
    std::map<std::string, std::set<std::string>> sent = notedUploads();
    if (auto noted = sent.find(path); noted != sent.end() && noted->second.contains(sha)) return true;
    std::map<std::string, std::map<std::string, std::string>> pulled = notedPulls();
    if (auto noted = pulled.find(path); noted != pulled.end() && noted->second.contains(sha)) return true;
    std::map<std::string, std::set<std::pair<std::string, std::string>>> merged = notedMerges();
    if (auto noted = merged.find(path); noted != merged.end())
        for (const auto& [mergedSha, remoteSha] : noted->second)
            if (mergedSha == sha) return true;
    return recordedSha(path) == sha;
}

bool VaultStore::manifestOnFileNames(const UUID& id, uint64_t version, uint64_t generation) {
    try {
        Manifest onFile = ManifestFile::decode(VaultFiles::read(url_ / Manifest::fileName, Manifest::fileName),
                                               requireKeys().manifest());
        return onFile.generation == generation && onFile.version(id) == version;
    } catch (const std::exception&) {
        return false;
    }
}

void VaultStore::replaceItem(const UUID& id, ByteView file, uint64_t version) {
    const fs::path path = itemPath(id);
    // The file being replaced stays reachable under a temporary name until the manifest is written.
    const fs::path kept = AtomicFile::temporaryPath(path);
    bool keeping = ::link(path.c_str(), kept.c_str()) == 0;
    if (!keeping && errno != ENOENT) throw VaultError::ioFromErrno("link " + itemFileName(id));
    try {
        AtomicFile::write(file, path);
    } catch (...) {
        if (keeping) ::unlink(kept.c_str());
        throw;
    }
    std::optional<uint64_t> versionBefore;
    uint64_t generationBefore;
    UUID deviceBefore = deviceID_;
    {
        std::lock_guard snapshot(snapshotMutex_);
        versionBefore = manifest_.version(id);
        generationBefore = manifest_.generation;
        deviceBefore = manifest_.deviceID;
    }
    bool onDiskBefore = manifestOnDisk_;
    try {
        recordVersion(id, version);
    } catch (...) {
        // The manifest may be in place although a later step of its write failed: then the save stands.
        if (manifestOnFileNames(id, version, generationBefore + 1)) {
            if (keeping) ::unlink(kept.c_str());
            return;
        }
        // A save that reports failure leaves nothing of itself: the earlier file (or none) and manifest come back.
        if (keeping ? ::rename(kept.c_str(), path.c_str()) == 0 : ::unlink(path.c_str()) == 0) {
            std::lock_guard snapshot(snapshotMutex_);
            if (versionBefore)
                manifest_.set(*versionBefore, id);
            else
                manifest_.versions.erase(id.uuidString());
            manifest_.generation = generationBefore;
            manifest_.deviceID = deviceBefore;
            manifestOnDisk_ = onDiskBefore;
        }
        manifestText_.reset();  // it names the version that was not written
        throw;
    }
    if (keeping) ::unlink(kept.c_str());
    pruneKeptCopies(id, file);
}

void VaultStore::pruneKeptCopies(const UUID& id, ByteView file, const std::vector<std::string>& keeping) {
    struct stat status {};
    if (::stat((url_ / SyncBases::folderName / id.uuidString()).c_str(), &status) != 0) return;  // none kept
    const std::vector<std::string> named = recordOf(file).madeFrom;
    const std::optional<std::string> recorded = recordedSha(RemotePaths::item(id));
    auto among = [](const std::vector<std::string>& list, const std::string& sha) {
        return std::find(list.begin(), list.end(), sha) != list.end();
    };
    SyncBases::keepOnly(
        url_, id, [&](const std::string& sha) { return sha == recorded || among(named, sha) || among(keeping, sha); });
}

void VaultStore::keepCopy(const UUID& id, ByteView file, const std::string& sha) {
    if (SyncBases::find(url_, id, sha)) return;
    try {
        SyncBases::keep(url_, file, sha);
    } catch (const VaultError&) {
        // Without it a sync merges against an older common copy, or none: nothing is lost, only more tagged.
    }
}

void VaultStore::recordVersion(const UUID& id, uint64_t version) {
    {
        std::lock_guard snapshot(snapshotMutex_);  // in place: saves must stay cheap in large vaults
        manifest_.set(version, id);
    }
    if (manifestText_) manifestText_->set(id.uuidString(), version);
    writeManifest(true);
}

// MARK: - Local secrets and sync state

fs::path VaultStore::localSecretPath(const std::string& name) const {
    // The name becomes a file name in the vault folder: it must not be able to point anywhere else.
    if (!isValidLocalSecretName(name)) throw VaultError::io("Invalid local secret name.");
    return url_ / (name + localExtension);
}

std::optional<std::string> VaultStore::localSecret(const std::string& name) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    fs::path path = localSecretPath(name);
    auto box = VaultFiles::readIfPresent(path, path.filename().string());
    if (!box) return std::nullopt;
    SecureBytes plain = AEAD::open(*box, keys.local(), asBytes(name));
    return plain.utf8String();
}

void VaultStore::setLocalSecret(const std::string& name, const std::optional<std::string>& value) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    fs::path path = localSecretPath(name);
    if (!value || value->empty()) {
        ::unlink(path.c_str());
        return;
    }
    SecureBytes plain(asBytes(*value));
    AtomicFile::write(AEAD::seal(plain, keys.local(), asBytes(name)), path);
}

void VaultStore::noteUpload(const std::string& path, const std::string& sha) {
    std::lock_guard guard(mutex_);
    SyncNotes::noteUpload(url_, path, sha);
}

void VaultStore::noteUpload(const UUID& id, ByteView file, const std::string& sha) {
    std::lock_guard guard(mutex_);
    std::optional<Bytes> current = currentItemFile(id);
    if (!current || !std::ranges::equal(*current, file)) throw SyncError::conflict(itemFileName(id));
    noteUpload(RemotePaths::item(id), sha);
}

std::map<std::string, std::set<std::string>> VaultStore::notedUploads() {
    std::lock_guard guard(mutex_);
    return SyncNotes::uploads(url_);
}

void VaultStore::notePull(const std::string& path, const std::string& sha, const std::string& etag) {
    std::lock_guard guard(mutex_);
    SyncNotes::notePull(url_, path, sha, etag);
}

std::map<std::string, std::map<std::string, std::string>> VaultStore::notedPulls() {
    std::lock_guard guard(mutex_);
    return SyncNotes::pulls(url_);
}

bool VaultStore::adoptNotedPulls(SyncState& state) {
    bool adopted = false;
    for (const auto& [path, pulled] : notedPulls()) {
        std::optional<UUID> id = RemotePaths::itemID(path);
        if (!id || path != RemotePaths::item(*id)) continue;
        std::optional<Bytes> local = itemData(*id);
        if (!local) continue;
        std::string sha = GitBlob::sha(*local);
        auto noted = pulled.find(sha);
        if (noted == pulled.end()) continue;
        uint64_t version = ItemFileHeader::decode(*local).version();
        state.record(path, noted->second, std::move(sha));
        uint64_t& base = state.synced[id->uuidString()];
        base = std::max(base, version);
        adopted = true;
    }
    return adopted;
}

void VaultStore::noteMerge(const std::string& path, const std::string& mergedSha, const std::string& remoteSha) {
    std::lock_guard guard(mutex_);
    SyncNotes::noteMerge(url_, path, mergedSha, remoteSha);
}

std::map<std::string, std::set<std::pair<std::string, std::string>>> VaultStore::notedMerges() {
    std::lock_guard guard(mutex_);
    return SyncNotes::merges(url_);
}

void VaultStore::forgetNotes(const std::set<std::string>& keeping) {
    std::lock_guard guard(mutex_);
    SyncNotes::keepOnly(
        url_, [&](const std::string& path, const std::vector<std::string>&) { return keeping.contains(path); });
}

void VaultStore::trimNotes() {
    std::lock_guard guard(mutex_);
    std::map<std::string, std::pair<std::optional<std::string>, std::vector<std::string>>> files;  // by path
    auto fileAt = [&](const std::string& path) -> const auto& {
        auto known = files.find(path);
        if (known != files.end()) return known->second;
        std::pair<std::optional<std::string>, std::vector<std::string>> file;
        if (std::optional<UUID> id = RemotePaths::itemID(path); id && path == RemotePaths::item(*id))
            if (std::optional<Bytes> bytes = currentItemFile(*id)) file = {GitBlob::sha(*bytes), madeFrom(*bytes)};
        return files.emplace(path, std::move(file)).first->second;
    };
    SyncNotes::keepOnly(url_, [&](const std::string& path, const std::vector<std::string>& copies) {
        const auto& [sha, named] = fileAt(path);
        return std::any_of(copies.begin(), copies.end(),
                           [&](const std::string& copy) { return CommonCopy::keepsNote(copy, sha, named); });
    });
}

SyncState VaultStore::loadSyncState() { return readSyncState(false); }

SyncState VaultStore::takeSyncState() { return readSyncState(true); }

SyncState VaultStore::readSyncState(bool taking) {
    std::lock_guard guard(mutex_);
    std::string reason;
    const fs::path file = url_ / syncStateFileName;
    try {
        std::optional<FileIdentity> before = FileIdentity::of(file);
        if (before && syncStateRead_ && syncStateRead_->first == *before) {
            if (!taking) return syncStateRead_->second;
            SyncState state = std::move(syncStateRead_->second);
            syncStateRead_.reset();
            return state;
        }
        syncStateRead_.reset();
        auto data = VaultFiles::readIfPresent(file, syncStateFileName);
        if (!data) return SyncState();
        SyncState state = SyncState::fromJSON(JSONCoding::decode(*data));
        // Remembered only when nothing replaced the file while it was read.
        if (std::optional<FileIdentity> after = FileIdentity::of(file); !taking && before && after == before)
            syncStateRead_.emplace(*after, state);
        return state;
    } catch (const VaultError& e) {
        reason = e.errorDescription();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    throw VaultError::io("sync.json is unreadable; refusing to sync without the last known generation (" + reason +
                         ")");
}

std::optional<std::string> VaultStore::recordedSha(const std::string& path) {
    std::lock_guard guard(mutex_);
    std::optional<FileIdentity> identity = FileIdentity::of(url_ / syncStateFileName);
    if (!identity) return std::nullopt;  // never synced
    std::optional<SyncState> read;
    const SyncState* state = nullptr;
    if (syncStateRead_ && syncStateRead_->first == *identity) {
        state = &syncStateRead_->second;
    } else {
        try {
            read = readSyncState(false);  // remembered, so that the next save reads no file
        } catch (const VaultError&) {
            return std::nullopt;
        }
        state = &*read;
    }
    auto known = state->objects.find(path);
    if (known == state->objects.end()) return std::nullopt;
    return known->second.sha;
}

void VaultStore::saveSyncState(const SyncState& state) {
    std::lock_guard guard(mutex_);
    if (std::optional<FileIdentity> written = writeSyncState(state)) syncStateRead_.emplace(*written, state);
}

void VaultStore::saveSyncState(SyncState&& state) {
    std::lock_guard guard(mutex_);
    if (std::optional<FileIdentity> written = writeSyncState(state)) syncStateRead_.emplace(*written, std::move(state));
}

void VaultStore::forgetRemote() {
    std::lock_guard guard(mutex_);
    saveSyncState(SyncState());
    SyncNotes::keepOnly(url_, [](const std::string&, const std::vector<std::string>&) { return false; });
}

std::set<std::string> VaultStore::namedCopies(const SyncState& state) {
    std::set<std::string> named;
    for (const auto& [path, object] : state.objects) named.insert(object.sha);
    for (const auto& [path, sent] : notedUploads()) named.insert(sent.begin(), sent.end());
    for (const auto& [path, pulled] : notedPulls())
        for (const auto& [sha, etag] : pulled) named.insert(sha);
    for (const auto& [path, merges] : notedMerges())
        for (const auto& [mergedSha, remoteSha] : merges) named.insert({mergedSha, remoteSha});
    return named;
}

std::optional<FileIdentity> VaultStore::writeSyncState(const SyncState& state) {
    Bytes encoded;
    try {
        encoded = state.encoded();
    } catch (const std::exception& e) {  // a time out of range, or remote text (an ETag, a path) that is not UTF-8
        throw VaultError::io(std::string("sync.json cannot be written (") + e.what() + ")");
    }
    const fs::path file = url_ / syncStateFileName;
    syncStateRead_.reset();
    // A round that changed nothing changes only "lastSyncAt": its data is flushed, but not the folder, which spares a
    // second flush to disk whose loss after a crash would cost no more than the time of that round.
    std::optional<std::pair<FileIdentity, Bytes>> written = std::move(syncStateWritten_);
    syncStateWritten_.reset();
    const bool onlyTheTime = written && FileIdentity::of(file) == written->first &&
                             SyncState::differOnlyInLastSyncAt(written->second, encoded);
    AtomicFile::write(encoded, file, !onlyTheTime);
    // Kept copies neither the state nor a note of a transfer names are nobody's common copy any more. A noted upload
    // or merge may have reached the remote though the state does not record it (a stop, a sync that gave up), and
    // another computer's later copy made on it meets this computer's next sync.
    std::optional<std::set<std::string>> named;
    SyncBases::keepOnlyUnsorted(url_, [&](const std::string& sha) {
        if (!named) named.emplace(namedCopies(state));
        return named->contains(sha);
    });
    std::optional<FileIdentity> identity = FileIdentity::of(file);
    if (identity) syncStateWritten_.emplace(*identity, std::move(encoded));
    return identity;
}

// MARK: - Raw exchange with a remote copy

Bytes VaultStore::headerData() const { return VaultFiles::read(url_ / VaultHeader::fileName, VaultHeader::fileName); }

Bytes VaultStore::manifestData() const { return VaultFiles::read(url_ / Manifest::fileName, Manifest::fileName); }

std::optional<Bytes> VaultStore::itemData(const UUID& id) {
    std::lock_guard guard(mutex_);
    return VaultFiles::readIfPresent(itemPath(id), itemFileName(id));
}

std::optional<VaultStore::ItemRead> VaultStore::readItem(const UUID& id) {
    std::lock_guard guard(mutex_);
    const fs::path file = itemPath(id);
    std::optional<FileIdentity> before = FileIdentity::of(file);
    auto data = VaultFiles::readIfPresent(file, itemFileName(id));
    if (!data) return std::nullopt;
    // The bytes belong to the identity seen before and after the read only when the two agree.
    std::optional<FileIdentity> identity = FileIdentity::of(file);
    if (!before || identity != before || !identity->settled()) identity.reset();
    return ItemRead{std::move(*data), identity};
}

void VaultStore::rememberItem(const UUID& id, const FileIdentity& identity, KnownItemFile known) {
    std::lock_guard guard(mutex_);
    if (!unlocked_) return;
    knownItems_.insert_or_assign(id, std::pair(identity, std::make_shared<const KnownItemFile>(std::move(known))));
}

std::shared_ptr<const VaultStore::KnownItemFile> VaultStore::knownItem(const UUID& id) {
    std::lock_guard guard(mutex_);
    auto known = knownItems_.find(id);
    if (!unlocked_ || known == knownItems_.end()) return nullptr;
    std::optional<FileIdentity> identity;
    if (listedItemsFolder_.isOpen()) {
        struct stat status {};
        if (::fstatat(listedItemsFolder_.get(), itemFileName(id).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            identity = FileIdentity::of(status);
    } else {
        identity = FileIdentity::of(itemPath(id));
    }
    if (identity != known->second.first) {
        knownItems_.erase(known);
        return nullptr;
    }
    return known->second.second;
}

std::vector<UUID> VaultStore::itemIDsOnDisk() {
    std::lock_guard guard(mutex_);
    std::vector<UUID> ids;
    for (const std::string& name : VaultFiles::list(itemsURL()))
        if (auto id = itemIDFromFileName(name)) ids.push_back(*id);
    try {
        listedItemsFolder_ = VaultFiles::openFolder(itemsURL());
    } catch (const VaultError&) {
        listedItemsFolder_.reset();  // gone since the listing: known items are looked up by their paths
    }
    return ids;
}

Manifest VaultStore::decodeRemoteManifest(ByteView data) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    try {
        return ManifestFile::decode(data, keys.manifest());
    } catch (const VaultError&) {
        throw VaultError::corruptManifest();
    }
}

Bytes VaultStore::encodeManifest(const Manifest& manifest) {
    std::lock_guard guard(mutex_);
    return ManifestFile::encode(manifest, requireKeys().manifest());
}

ItemFile::DecodedOverview VaultStore::overview(ByteView data) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    if (!overviewScratch_) overviewScratch_.emplace();
    return ItemFile::decodeOverview(data, keys, *overviewScratch_);
}

ItemFile::DecodedOverview VaultStore::verifyRemoteItem(ByteView data, uint64_t expectedVersion) {
    std::lock_guard guard(mutex_);
    ItemFile::DecodedOverview decoded = overview(data);
    const VaultKeys& keys = requireKeys();
    if (decoded.header.version() < expectedVersion) throw VaultError::corruptItemData();
    if (!decoded.header.deleted()) ItemFile::decodeDetails(data, keys);
    return decoded;
}

void VaultStore::writeRawItem(ByteView data) {
    std::lock_guard guard(mutex_);
    ItemFileHeader header = verifyRemoteItem(data, 0).header;
    AtomicFile::write(data, itemPath(header.id()));
    pruneKeptCopies(header.id(), data);
}

void VaultStore::writeRawItem(ByteView data, const std::optional<Bytes>& ifCurrentIs) {
    std::lock_guard guard(mutex_);
    ItemFileHeader header = verifyRemoteItem(data, 0).header;
    auto current = VaultFiles::readIfPresent(itemPath(header.id()), itemFileName(header.id()));
    if (current != ifCurrentIs) throw SyncError::conflict(itemFileName(header.id()));
    AtomicFile::write(data, itemPath(header.id()));
    pruneKeptCopies(header.id(), data);
}

void VaultStore::takeRemoteItem(ByteView data, const std::optional<Bytes>& ifCurrentIs) {
    std::lock_guard guard(mutex_);
    const UUID id = verifyRemoteItem(data, 0).header.id();
    auto current = VaultFiles::readIfPresent(itemPath(id), itemFileName(id));
    if (current != ifCurrentIs) throw SyncError::conflict(itemFileName(id));
    // Kept before the file changes, as a save keeps what it replaces: a stop in between leaves a copy too many, which
    // the next change of the item drops, never a pulled file without its copies.
    std::vector<std::string> kept{GitBlob::sha(data)};
    if (current) {
        const std::string replaced = GitBlob::sha(*current);
        // Only a copy of this very item that others may hold is worth keeping as a common copy.
        bool ofThisItem = false;
        try {
            ofThisItem = ItemFileHeader::decode(*current).id() == id;
        } catch (const VaultError&) {
            // a file with no item header is nobody's copy
        }
        if (replaced != kept.front() && ofThisItem && wentThroughRemote(id, replaced)) {
            keepCopy(id, *current, replaced);
            kept.push_back(replaced);
        }
    }
    keepCopy(id, data, kept.front());
    AtomicFile::write(data, itemPath(id));
    pruneKeptCopies(id, data, kept);
}

Bytes VaultStore::mergeConflict(ByteView local, ByteView remote) {
    return mergeFromBase(local, remote, std::nullopt).file;
}

VaultStore::MergedFile VaultStore::mergeFromBase(ByteView local, ByteView remote, const std::optional<Bytes>& base) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    ItemFile::DecodedOverview localDecoded = ItemFile::decodeOverview(local, keys);
    ItemFile::DecodedOverview remoteDecoded = ItemFile::decodeOverview(remote, keys);
    const ItemFileHeader &localHeader = localDecoded.header, &remoteHeader = remoteDecoded.header;
    // Two different items are refused before any secret is opened.
    if (localHeader.id() != remoteHeader.id()) throw VaultError::corruptItemData();
    bool remoteWins = winsMerge(remote, remoteDecoded.overview, local, localDecoded.overview);
    ItemMerge::Side localSide{std::move(localDecoded.overview), detailsOf(local, localHeader, keys),
                              localHeader.deleted()};
    ItemMerge::Side remoteSide{std::move(remoteDecoded.overview), detailsOf(remote, remoteHeader, keys),
                               remoteHeader.deleted()};
    const ItemMerge::Side& winner = remoteWins ? remoteSide : localSide;
    const ItemMerge::Side& loser = remoteWins ? localSide : remoteSide;
    const uint64_t version = std::max(localHeader.version(), remoteHeader.version()) + 1;
    std::optional<ItemMerge::Side> baseSide;
    if (base && !(localHeader.deleted() && remoteHeader.deleted())) {
        try {
            auto [header, side] = sideOf(*base, keys);
            // Only a live copy of this item older than both sides is their common one.
            if (header.id() == localHeader.id() && !header.deleted() && header.version() < localHeader.version() &&
                header.version() < remoteHeader.version())
                baseSide = std::move(side);
        } catch (const VaultError& error) {
            if (error.kind() == VaultError::Kind::locked) throw;
        }
    }
    // Made from both sides: a computer holding either takes the merged copy as a later one. The local side is named
    // only when others may hold it.
    std::optional<std::string> localSha = GitBlob::sha(local);
    if (!wentThroughRemote(localHeader.id(), *localSha)) localSha.reset();
    const ItemFile::CopyRecord localRecord = recordOf(local), remoteRecord = recordOf(remote);
    // What both sides have seen, counted as this writer's copy made on the local file.
    const ItemFile::CopyRecord named{
        CommonCopy::namedByMerge(GitBlob::sha(remote), remoteRecord.madeFrom, localSha, localRecord.madeFrom),
        copyWriter_.next(localHeader.id(), localRecord.seen.value_or(VersionVector()),
                         remoteRecord.seen.value_or(VersionVector()))};
    if (localSide.deleted && remoteSide.deleted) {
        // Two deletions agree: the item stays deleted, nothing to tag.
        return MergedFile{encodeSide(ItemMerge::mergeDeletions(winner, loser, mergeStamp(winner)), version, named),
                          false};
    }
    if (!baseSide) {
        // Without a common copy only values the two hold differently meet as a conflict: two copies holding the same
        // values (a copy and its bytes rewritten beside it, their vector lost) overrule nothing.
        if (ItemMerge::holdSameValues(winner, loser))
            return MergedFile{encodeSide(ItemMerge::mergeAgreeing(winner, loser, mergeStamp(winner)), version, named),
                              false};
        return MergedFile{encodeSide(merged(winner, loser), version, named), true};
    }
    if (localSide.deleted || remoteSide.deleted) {
        // The deletion was made on the common copy and never saw the other side's change of it: the change is not
        // hidden in a deleted item nobody looks at, it comes back, whatever the two clocks say.
        const ItemMerge::Side& live = localSide.deleted ? remoteSide : localSide;
        const ItemMerge::Side& deleted = localSide.deleted ? localSide : remoteSide;
        return MergedFile{encodeSide(merged(live, deleted), version, named), true};
    }
    ItemMerge::Merged result = ItemMerge::mergeFromBase(*baseSide, winner, loser, mergeStamp(winner));
    return MergedFile{encodeSide(result.side, version, named), result.conflicting};
}

std::optional<Bytes> VaultStore::commonCopy(ByteView local, ByteView remote,
                                            const std::optional<std::string>& recordedSha) {
    std::lock_guard guard(mutex_);
    ItemFile::CopyRecord localRecord = recordOf(local), remoteRecord = recordOf(remote);
    const CommonCopy::Records localSide{std::move(localRecord.madeFrom), std::move(localRecord.seen)};
    const CommonCopy::Records remoteSide{std::move(remoteRecord.madeFrom), std::move(remoteRecord.seen)};
    // What this computer knows the item's path held: the recorded copy, and what a sync under way took or answered.
    CommonCopy::HeldAtPath held{recordedSha, {}};
    const UUID id = ItemFile::decodeHeader(local).id();
    const std::string path = RemotePaths::item(id);
    auto pulls = SyncNotes::pulls(url_);
    for (const auto& [sha, etag] : pulls[path]) held.taken.push_back(sha);
    auto merges = SyncNotes::merges(url_);
    for (const auto& [mergedSha, remoteSha] : merges[path]) held.taken.push_back(remoteSha);
    std::map<std::string, std::optional<Bytes>> read;  // each kept copy is read once
    auto kept = [&](const std::string& sha) -> std::optional<CommonCopy::Kept> {
        auto known = read.find(sha);
        if (known == read.end()) known = read.emplace(sha, SyncBases::find(url_, id, sha)).first;
        if (!known->second) return std::nullopt;
        try {
            const ItemFileHeader header = ItemFileHeader::decode(*known->second);
            if (header.id() != id) return std::nullopt;  // another item's copy is no copy of this one
            return CommonCopy::Kept{header.version(), recordOf(*known->second).seen};
        } catch (const VaultError&) {
            return std::nullopt;  // a kept file with no header is nobody's copy
        }
    };
    std::optional<std::string> chosen =
        CommonCopy::choose(localSide, remoteSide, held, SyncBases::copiesOf(url_, id), kept);
    if (!chosen) return std::nullopt;
    return read.at(*chosen);
}

std::optional<Bytes> VaultStore::syncBase(const UUID& id, const std::string& sha) {
    std::lock_guard guard(mutex_);
    return SyncBases::find(url_, id, sha);
}

void VaultStore::keepSyncBase(ByteView file) {
    std::lock_guard guard(mutex_);
    try {
        const UUID id = ItemFileHeader::decode(file).id();
        const std::string sha = GitBlob::sha(file);
        // The copies kept beside it stay those the item's file names, and the file itself when a pull kept it (the
        // merge names it): a merge cut short leaves no more than one more.
        if (std::optional<Bytes> current = currentItemFile(id))
            pruneKeptCopies(id, *current, {sha, GitBlob::sha(*current)});
        SyncBases::keep(url_, file, sha);
    } catch (const VaultError&) {
        // Without it a sync merges against an older common copy, or none: nothing is lost, only more tagged.
    }
}

bool VaultStore::buildsOn(ByteView newer, ByteView older) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    ItemFile::DecodedOverview newerOverview = ItemFile::decodeOverview(newer, keys);
    ItemFile::DecodedOverview olderOverview = ItemFile::decodeOverview(older, keys);
    if (newerOverview.header.id() != olderOverview.header.id() || newerOverview.header.deleted() ||
        olderOverview.header.deleted() || newerOverview.header.version() <= olderOverview.header.version())
        return false;
    if (!winsMerge(newer, newerOverview.overview, older, olderOverview.overview)) return false;
    ItemOverview sameTime = olderOverview.overview;
    sameTime.updatedAt = newerOverview.overview.updatedAt;
    if (!(sameTime == newerOverview.overview)) return false;
    return holdsEveryValue(ItemFile::decodeDetails(newer, keys), ItemFile::decodeDetails(older, keys));
}

bool VaultStore::holdsEveryValueOf(ByteView copy, ByteView other) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    try {
        const ItemFileHeader copyHeader = ItemFile::decodeOverview(copy, keys).header;
        const ItemFileHeader otherHeader = ItemFile::decodeOverview(other, keys).header;
        return holdsEveryValue(detailsOf(copy, copyHeader, keys), detailsOf(other, otherHeader, keys));
    } catch (const VaultError& error) {
        if (error.kind() == VaultError::Kind::locked || error.kind() == VaultError::Kind::cryptoFailure) throw;
        return false;
    }
}

bool VaultStore::descendsFrom(ByteView newer, ByteView older) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    try {
        ItemFileHeader newerHeader = ItemFile::decodeOverview(newer, keys).header;
        ItemFileHeader olderHeader = ItemFile::decodeOverview(older, keys).header;
        if (newerHeader.id() != olderHeader.id() || newerHeader.version() <= olderHeader.version()) return false;
        std::vector<std::string> named = ItemFile::decodeMadeFrom(newer, keys);
        return std::find(named.begin(), named.end(), GitBlob::sha(older)) != named.end();
    } catch (const VaultError& error) {
        if (error.kind() == VaultError::Kind::locked) throw;
        return false;  // a file that does not open names nothing
    }
}

std::optional<VersionVector::Order> VaultStore::causalOrder(ByteView a, ByteView b) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    try {
        if (ItemFile::decodeOverview(a, keys).header.id() != ItemFile::decodeOverview(b, keys).header.id())
            return std::nullopt;
    } catch (const VaultError& error) {
        if (error.kind() == VaultError::Kind::locked || error.kind() == VaultError::Kind::cryptoFailure) throw;
        return std::nullopt;  // a file that does not open has seen nothing
    }
    std::optional<VersionVector> aSeen = recordOf(a).seen, bSeen = recordOf(b).seen;
    if (!aSeen || !bSeen) return std::nullopt;
    return aSeen->compare(*bSeen);
}

std::vector<std::string> VaultStore::madeFrom(ByteView file) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    try {
        return ItemFile::decodeMadeFrom(file, keys);
    } catch (const VaultError& error) {
        if (error.kind() != VaultError::Kind::corruptItemData) throw;
        return {};
    }
}

void VaultStore::replaceManifest(const Manifest& manifest) {
    std::lock_guard guard(mutex_);
    const VaultKeys& keys = requireKeys();
    // An unchanged sync leaves the file alone.
    if (manifestOnDisk_ && manifest_.deviceID == deviceID_ && manifest.generation == manifest_.generation &&
        manifest.headerHash == manifest_.headerHash && manifest.versions == manifest_.versions)
        return;
    Manifest copy = manifest;
    copy.deviceID = deviceID_;
    manifestOnDisk_ = false;
    AtomicFile::write(ManifestFile::encode(copy, keys.manifest()), url_ / Manifest::fileName);
    setManifest(std::move(copy));
    manifestOnDisk_ = true;
}

void VaultStore::applyRemoteHeader(ByteView data) {
    std::lock_guard guard(mutex_);
    requireKeys();
    VaultHeader received = VaultHeader::decode(data);
    size_t before = received.slots.size();
    std::erase_if(received.slots, [](const KeySlot& s) { return s.isSecureEnclave(); });
    Bytes bytes = received.slots.size() == before ? Bytes(data.begin(), data.end()) : received.encoded();
    replaceHeader(std::move(received), bytes, false);
}

}  // namespace drovane
