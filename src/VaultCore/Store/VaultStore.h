#pragma once
// The one object through which an open vault folder is created, unlocked, read and written.
//
// Folder layout: "vault.vhdr" (header), "manifest.vman" (manifest + HMAC tag), "items/<UUID>.vitem" (item files),
// "touchid.slot" (this device's hardware-key slot), "sync.json" (sync state), "<name>.local" (local secrets).
//
// Thread-safety: every operation that reads or writes files or needs a key holds one recursive mutex for its whole
// duration, so the session, the sync engine and the bridge may call a store from any thread. The getters (url,
// header, manifest, isUnlocked, hasSecureEnclaveSlot, secureEnclaveSlot, headerData, manifestData) do not wait for
// that mutex. unlock(password) runs Argon2id outside it. Keys live in SecureBytes and are wiped by lock().
// Every failure is a VaultError (SyncError::conflict for a lost compare-and-swap in writeRawItem).

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Bytes.h"
#include "Crypto/GuardedScratch.h"
#include "Crypto/KDFParams.h"
#include "Crypto/KeySlot.h"
#include "Crypto/SecureBytes.h"
#include "Crypto/VaultKeys.h"
#include "Model/ItemDetails.h"
#include "Model/ItemFile.h"
#include "Model/ItemFileHeader.h"
#include "Model/ItemOverview.h"
#include "Model/Manifest.h"
#include "Model/ManifestText.h"
#include "Model/Timestamp.h"
#include "Model/VaultHeader.h"
#include "Model/VersionVector.h"
#include "Platform/FileDescriptor.h"
#include "Store/CopyWriter.h"
#include "Store/FileIdentity.h"
#include "Store/ItemFileProblem.h"
#include "Sync/SyncState.h"
#include "UUID.h"
#include "VaultError.h"

namespace drovane {

namespace ItemMerge {
struct Side;
}

class VaultStore {
  public:
    static inline const std::string touchIDSlotFileName = "touchid.slot";
    static inline const std::string syncStateFileName = "sync.json";

    struct LoadResult {
        std::vector<ItemOverview> items;  // live items whose overview reads, newest updatedAt first
        // The items that cannot be opened: unreadable, rolled back or missing files, or no file of an item the sync
        // passed over (none of them in `items`), and live items (categories aside) whose overview reads but whose
        // details do not open (in `items` too, to be found by their titles).
        std::vector<UUID> corrupt;
        // Why, for each item of `corrupt` whose file could not be read at all (not in `items`).
        std::unordered_map<UUID, ItemFileProblem> fileProblems;
    };

    // True when the folder holds "vault.vhdr". Nothing is read.
    static bool exists(const std::filesystem::path& folder);
    // Makes a new vault in `folder` (created with its parents, mode 0700) and returns it unlocked. Fails with
    // io("A vault already exists at <path>") when the folder holds a vault. A failure removes what this call made,
    // so the same call can simply be retried. Every time the store stamps (header, items) is read from `clock`.
    static std::shared_ptr<VaultStore> create(const std::filesystem::path& folder, const SecureBytes& password,
                                              const KDFParams& kdfParams, const UUID& deviceID, WallClock clock = now);
    // Reads an existing vault's header and returns the store locked. Pulls a stopped sync left unrecorded are
    // recorded in "sync.json" before anything can save over the files they wrote.
    static std::shared_ptr<VaultStore> open(const std::filesystem::path& folder, const UUID& deviceID,
                                            WallClock clock = now);

    const std::filesystem::path& url() const { return url_; }
    std::filesystem::path itemsURL() const { return url_ / "items"; }
    VaultHeader header() const;
    Manifest manifest() const;
    // The item's version in the manifest (what manifest().version(id) says, without copying the manifest).
    std::optional<uint64_t> itemVersion(const UUID& id) const;
    bool isUnlocked() const { return unlocked_.load(); }
    // The clock the store stamps with, for whatever else records times of this vault (its sync state).
    const WallClock& clock() const { return clock_; }
    bool hasSecureEnclaveSlot() const;
    std::optional<KeySlot> secureEnclaveSlot() const;

    // Unwraps the vault key from the first password slot (Argon2id outside the lock) and unlocks; the header counts
    // as proven, so a stale header hash in the manifest is re-stamped. On any failure the store is left locked.
    void unlock(const SecureBytes& password);
    // Unlocks with a vault key the caller already unwrapped (hardware-key path); the header is not proven, so a
    // manifest that does not name this header is corruptManifest. On any failure the store is left locked.
    void unlockWithVaultKey(const SecureBytes& vaultKey);
    // Wipes and drops the keys. Never fails.
    void lock();
    // Lends the vault key to `body` under the lock; VaultError::locked when locked.
    template <class Body>
    decltype(auto) withVaultKey(Body&& body) {
        std::lock_guard guard(mutex_);
        if (!vaultKey_) throw VaultError::locked();
        return body(static_cast<const SecureBytes&>(*vaultKey_));
    }
    // Keeps a hardware-key slot as this device's "touchid.slot" (never in the shared header).
    void addSecureEnclaveSlot(const KeySlot& slot);
    void removeSecureEnclaveSlots();
    // Re-wraps the vault key under `newPassword`; items stay readable.
    void changePassword(const SecureBytes& oldPassword, const SecureBytes& newPassword, const KDFParams& kdfParams);

    // Items.
    LoadResult loadOverviews();
    ItemDetails details(const UUID& id);
    // Throws as details() would for the item file `data` when its details do not open (ItemFile::checkDetails);
    // nothing of them is kept. For a reader of changed files that must tell the items that cannot be opened.
    void checkDetails(ByteView data);
    // Writes the item with version + 1 and records changed secret fields in the history; returns the overview as
    // written (updatedAt stamped now unless `stampingNow` is false). The item is written as given, over whatever
    // file is there: for a new item, or one whose every value the caller has just read under the same lock.
    ItemOverview save(ItemOverview overview, const ItemDetails& details, bool stampingNow = true);

    // An item as one read of its file shows it: what an edit starts from, and the file its save names as the copy
    // it was made from (sealed bytes: nothing in the clear).
    struct ItemCopy {
        ItemOverview overview;
        ItemDetails details;
        Bytes base;
    };
    // The live item's copy; fails as details() does (a file under another item's name: corruptItem). A deleted
    // item (a sync may just have taken its deletion) fails with deletedItem(id), which compares equal to it.
    ItemCopy readForEdit(const UUID& id);
    // The error of readForEdit for a deleted item: VaultError::io("Item <UUID> was deleted.").
    static VaultError deletedItem(const UUID& id);
    // Saves an edit made on `base` (the bytes of the item file it was read from, ItemCopy::base), stamped now.
    // When the item's file still holds those bytes, or there is none, exactly as save(overview, details). When it
    // changed since (a sync took or merged another computer's copy, another save came first), the edit does not go
    // over it but into it, field by field against the base (ItemMerge::rebase): what only one of the two changed
    // takes that one's value, so that nobody is asked twice and no conflict is made; where both changed a field to
    // different values, the two merge as a sync merges two copies (ItemMerge::mergeCopies: the later one current,
    // the other in the history, the tag "conflict"). A file older than the base (a restored backup) merges with the
    // edit that way too, field by field only against the base would undo what it lost. A file deleted meanwhile
    // merges with the edit with the edit winning whatever the clocks say: the person saved a live copy after the
    // deletion, so the item comes back, tagged, its history holding what the save replaced and the deleted copy's
    // values. Returns the overview as written, merged values included.
    ItemOverview save(ItemOverview overview, const ItemDetails& details, ByteView base);
    // Replaces the item by a tombstone (version + 1, no details).
    void deleteItem(const UUID& id);

    // Device-local secrets, sealed in the folder and never synchronised. Names are letters, digits, "-", "_" and
    // "." and do not start with a dot; anything else is refused with an io error.
    std::optional<std::string> localSecret(const std::string& name);
    // An absent or empty value deletes the secret.
    void setLocalSecret(const std::string& name, const std::optional<std::string>& value);

    // The sync engine's memory of the last round; need not be unlocked.
    SyncState loadSyncState();
    // The same for a caller that saves the state back when done (a sync): the state remembered from the file is
    // handed over rather than copied, so a load before that save reads the file again.
    SyncState takeSyncState();
    // Copies an older version kept directly in "sync.base" that neither the saved state nor a note names are removed.
    void saveSyncState(const SyncState& state);
    // The same, keeping `state` itself in memory as what the file holds: it is taken only once written, and left as
    // it was when saving fails.
    void saveSyncState(SyncState&& state);

    // The vault moves to another remote (another sync method): the sync state starts anew, and the notes of syncs,
    // which speak of what the old remote held, go with it. The kept copies stay while the items' files name them: what
    // the copies have seen holds on any remote. Throws VaultError::io when the state cannot be written; the notes are
    // then left as they were.
    void forgetRemote();

    // What syncs sent to the remote since a sync last saved its state in full: a stop between an upload and that save
    // loses the upload's record, and without this note the computer would take its own upload for another's change.
    // Notes are flushed to disk, with their folder, as the item files they speak of are (SyncNotes).
    void noteUpload(const std::string& path, const std::string& sha);
    // The same for an upload of item `id`'s file as a sync read it, `file` (Git blob identifier `sha`): noted only
    // while the file still holds it, under the lock saves take, so that a save made after the note names the copy
    // sent as the one it was made on. Otherwise SyncError::conflict("<UUID>.vitem") and nothing is noted: a save came
    // between the sync's read and its upload, and the sync's next round sends the saved copy instead.
    void noteUpload(const UUID& id, ByteView file, const std::string& sha);
    // Remote path -> the Git blob identifiers of the bytes sent there. A torn last line is skipped.
    std::map<std::string, std::set<std::string>> notedUploads();
    // The same for bytes taken from the remote, noted before they replace the local file: without the note a stop
    // before the state is saved leaves a pulled copy that looks like a change made here. An ETag holding a line
    // break is not noted.
    void notePull(const std::string& path, const std::string& sha, const std::string& etag);
    // Remote path -> Git blob identifier of the bytes taken -> the ETag they came with (the last one noted).
    std::map<std::string, std::map<std::string, std::string>> notedPulls();
    // Records in `state` every noted pull whose item file still holds the pulled bytes, as the sync that pulled them
    // would have, had it saved its state. Returns whether any was recorded.
    bool adoptNotedPulls(SyncState& state);
    // The same for a merge, noted before the merged file replaces the local one: the merged bytes and the remote
    // bytes they were merged against, so that a round whose publish was lost sends that file again instead of
    // merging it once more.
    void noteMerge(const std::string& path, const std::string& mergedSha, const std::string& remoteSha);
    // Remote path -> (merged bytes, remote bytes), as Git blob identifiers.
    std::map<std::string, std::set<std::pair<std::string, std::string>>> notedMerges();
    // Called once a sync's state is saved, which records every transfer that returned: drops every note but those of
    // the remote paths in `keeping` (items the sync left alone, whose unrecorded uploads it has not met).
    void forgetNotes(const std::set<std::string>& keeping = {});
    // Called when a sync gives up, before its state is saved: drops the notes of copies that no item file is or names
    // (CommonCopy::keepsNote), so that syncs failing round after round keep a bounded number of notes and kept copies.
    // A locked vault throws VaultError::locked and drops nothing.
    void trimNotes();

    // Raw exchange with a remote copy.
    Bytes headerData() const;
    Bytes manifestData() const;
    std::optional<Bytes> itemData(const UUID& id);
    // The items with a file in the items folder. The folder stays open until the next listing: knownItem() looks
    // the files up in the folder listed last.
    std::vector<UUID> itemIDsOnDisk();

    // What a sync round learnt from an item file: the Git blob identifier of its bytes and what its overview box
    // held. Remembered in memory while the vault is unlocked, only for a file whose identity had settled when it
    // was read, so that a later round can pass over an unchanged file without reading or opening it again.
    struct KnownItemFile {
        std::string sha;
        ItemFile::DecodedOverview decoded;
    };
    // The item's bytes (nullopt: no file), with the identity of the file they came from; the identity is nullopt
    // when the file changed while it was read or changed too recently to be told apart from a later write.
    struct ItemRead {
        Bytes data;
        std::optional<FileIdentity> identity;
    };
    std::optional<ItemRead> readItem(const UUID& id);
    // Remembers `known`, learnt from bytes read under `identity`.
    void rememberItem(const UUID& id, const FileIdentity& identity, KnownItemFile known);
    // What is remembered of the item's file while the file still has the identity it was read under; null when it
    // changed, nothing is remembered, or the vault is locked. Shared, not copied: a round asks for every item.
    std::shared_ptr<const KnownItemFile> knownItem(const UUID& id);

    Manifest decodeRemoteManifest(ByteView data);
    Bytes encodeManifest(const Manifest& manifest);
    // Checks an item file from the remote: both boxes open with this vault's keys (the overview alone for a
    // tombstone) and its version is at least `expectedVersion` (else VaultError::corruptItemData). Returns what the
    // overview box held; the decoders' errors pass through.
    ItemFile::DecodedOverview verifyRemoteItem(ByteView data, uint64_t expectedVersion);
    ItemFile::DecodedOverview overview(ByteView data);
    void writeRawItem(ByteView data);
    // Writes only when the item's current file equals `expected` (nullopt: the file must not exist); otherwise
    // SyncError::conflict("<UUID>.vitem").
    void writeRawItem(ByteView data, const std::optional<Bytes>& ifCurrentIs);
    // A sync's pull: writes `data`, a copy of an item taken from the remote, as writeRawItem(data, ifCurrentIs) does,
    // and keeps among the item's kept copies (SyncBases) the copy taken and the copy it replaces, when that one went
    // through the remote: a computer that only pulled an item then merges a later change against the last copy it
    // held, as one that saved or merged it does. They stay as long as kept copies stay (pruneKeptCopies): while the
    // item's file names them or the sync state records them. A copy that cannot be kept is left out, as a save
    // leaves out the copy it replaces: the sync then merges against an older common copy, or none.
    void takeRemoteItem(ByteView data, const std::optional<Bytes>& ifCurrentIs);
    // The merged item file of two diverging versions of one item; nothing is written. The later edit wins (equal times:
    // the greater Git blob identifier, the remote when equal) and keeps its fields and overview, tagged "conflict" and
    // stamped now, or with the winner's time when the clock reads earlier. Its history is the loser's differing values
    // first, then the entries of both histories, newest first, each field and value once and none the winner holds as
    // current, up to the history's cap; values a merge overruled stay until a save shows them, whatever the cap. Two
    // tombstones merge as mergeFromBase merges them, untagged; so do two copies holding the same values
    // (ItemMerge::holdSameValues), which overrule nothing: the winner's values with both histories, untagged.
    Bytes mergeConflict(ByteView local, ByteView remote);
    // The sync's merge of two diverging versions against `base`, the copy both sides last held (commonCopy()). When
    // `base` is a live copy of the item older than both sides, the merge goes by what each side had seen of it:
    // - neither side deleted: field by field against it (ItemMerge::mergeFromBase): each side's changes stay current,
    //   and only fields both changed to different values meet as in mergeConflict;
    // - one side deleted it: the other side changed it after that copy and the deletion never saw the change, so the
    //   live side wins whatever the clocks say, tagged "conflict", as mergeConflict makes it win.
    // Two deletions meeting make no conflict, whatever the base: the later tombstone stays, untagged, keeping both
    // histories (ItemMerge::mergeDeletions). Otherwise (no base) exactly mergeConflict. `conflicting`: the result
    // carries the tag "conflict" for this merge.
    struct MergedFile {
        Bytes file;
        bool conflicting = false;
    };
    MergedFile mergeFromBase(ByteView local, ByteView remote, const std::optional<Bytes>& base);
    // The last copy both the item files `local` and `remote` (the copy now at the item's remote path) were made on,
    // as a merge of the two needs it, chosen by CommonCopy::choose among the copies kept here (syncBase), the one the
    // sync state records at the path (`recordedSha`) and those the notes of a sync under way took from it: one both
    // have seen or name. nullopt when none is known. A locked vault throws VaultError::locked.
    std::optional<Bytes> commonCopy(ByteView local, ByteView remote, const std::optional<std::string>& recordedSha);
    // The kept copy of item `id` with Git blob identifier `sha`, as a save that replaced it or a merge that answered
    // it kept it (see SyncBases); nullopt when none is kept. Never throws.
    std::optional<Bytes> syncBase(const UUID& id, const std::string& sha);
    // Keeps `file`, a copy the remote held, as a save keeps the copy it replaces: a merge keeps the remote copy it
    // answers, so that the round that meets a later copy made on it (a retried round after a refused publish) merges
    // against it. Kept while the item's file names it or the sync state records it. Failures are ignored: without it a
    // sync merges against an older common copy, or none.
    void keepSyncBase(ByteView file);
    // Whether the item file `newer` was made on `older`, as far as its bytes can tell: neither is deleted, `newer`
    // has the greater version, wins a merge against `older`, has the same overview but for its time, and holds every
    // value of `older` (current or earlier) as a current or earlier value. Their merge would add only the "conflict"
    // tag. For files that name no earlier copies (written before files did); descendsFrom() answers for the others.
    bool buildsOn(ByteView newer, ByteView older);
    // Whether the item file `copy` holds every value of the item file `other` (its fields and its history) as a current
    // or earlier value: for a tombstone, the history an earlier merge left in it. False when either does not open.
    bool holdsEveryValueOf(ByteView copy, ByteView other);
    // Whether the item file `newer` descends from `older`: both are files of one item that open with this vault's
    // keys, `newer` has the greater version and its sealed record of earlier copies names `older`'s Git blob
    // identifier. Only a holder of the vault key who had `older` can make such a file, so nothing of `older` is
    // missing from it that its maker did not replace: whatever fields changed and whatever the clocks said, taking
    // it loses no edit of `older`. False for a file without a record, or whose record does not open.
    bool descendsFrom(ByteView newer, ByteView older);
    // The earlier copies an item file names (Git blob identifiers, newest first), as CommonCopy says what saves,
    // deletions and merges name, so that a computer holding one can tell a later copy made on it from a concurrent
    // change.
    std::vector<std::string> madeFrom(ByteView file);
    // How the item file `a` stands to the item file `b` by what each has seen (VersionVector): the same copy, made
    // before it, after it, or beside it. nullopt when either carries no version vector (an older program wrote it),
    // does not open with this vault's keys, or the two are files of different items. A locked vault throws
    // VaultError::locked.
    std::optional<VersionVector::Order> causalOrder(ByteView a, ByteView b);
    void replaceManifest(const Manifest& manifest);
    void applyRemoteHeader(ByteView data);

  private:
    VaultStore(std::filesystem::path url, VaultHeader header, Manifest manifest, UUID deviceID, WallClock clock);

    // Takes `keys`, the subkeys derived from `vaultKey`, and the key itself; the keys held before are wiped.
    void installKeys(std::unique_ptr<VaultKeys> keys, SecureBytes vaultKey);
    void writeManifest(bool bumpingGeneration);
    void unlock(const SecureBytes& vaultKey, bool headerProven);
    void migrateLegacyTouchIDSlot();
    void writeTouchIDSlot(const KeySlot& slot);
    void writeHeader(const VaultHeader& header);
    // Writes `bytes` (which decode to `header`) as the header file, makes `header` current and names the bytes' hash
    // in the manifest, which is written with the next generation when `bumpingGeneration`.
    void replaceHeader(VaultHeader header, const Bytes& bytes, bool bumpingGeneration);
    void readTouchIDSlot();
    void adoptStoppedPulls();
    // The merge of two copies, `winner` the later, stamped now but never before the winner's time.
    ItemMerge::Side merged(const ItemMerge::Side& winner, const ItemMerge::Side& loser);
    Timestamp mergeStamp(const ItemMerge::Side& winner);
    // The merge of an edit with the copy it is saved over; the later wins, the edit on equal times.
    ItemMerge::Side mergedEdit(const ItemMerge::Side& edit, const ItemMerge::Side& current);
    // The item file of `side`, with `record` as its records.
    Bytes encodeSide(const ItemMerge::Side& side, uint64_t version, const ItemFile::CopyRecord& record);
    // The records of a new file of item `id` that replaces `replaced` (nullopt: none): the earlier copies it names
    // and what it has seen, made here on `replaced` and, for an edit saved into a file that changed since it was read,
    // also on `editBase`. A replaced copy that others may hold is kept as a sync base first, for the sync that meets
    // the item changed elsewhere too.
    ItemFile::CopyRecord recordOver(const UUID& id, const std::optional<Bytes>& replaced,
                                    std::optional<ByteView> editBase = std::nullopt);
    // Both records of an item file; none when it does not open.
    ItemFile::CopyRecord recordOf(ByteView file);
    // Drops the kept copies of item `id` that can no longer stand in as its common copy: those `file` (its file now)
    // does not name and the sync state does not record, but `keeping`. So an item keeps no more than the 10 copies its
    // file names and the one the sync state records, and for a moment the one a merge is about to answer or the two a
    // pull took and replaced, until the state records the copy taken.
    void pruneKeptCopies(const UUID& id, ByteView file, const std::vector<std::string>& keeping = {});
    // Keeps `file`, a copy of item `id` whose Git blob identifier is `sha`, unless it is kept already; failures are
    // ignored, as for the copy a save replaces.
    void keepCopy(const UUID& id, ByteView file, const std::string& sha);
    // Whether the file of item `id` with Git blob identifier `sha` went to or came from the remote, so that another
    // computer may hold it: a sync noted sending, taking or merging it, or the sync state records it at the item's
    // remote path. Copies made and replaced here between two syncs are nobody else's and are not named, which keeps
    // the record to the copies that can matter.
    bool wentThroughRemote(const UUID& id, const std::string& sha);
    // The Git blob identifier the sync state records for the remote object at `path`, read without copying the
    // state; nullopt when it records none or cannot be read.
    std::optional<std::string> recordedSha(const std::string& path);
    const VaultKeys& requireKeys() const;
    std::filesystem::path itemPath(const UUID& id) const;
    // The item's file as it is on disk, or nullopt when it is absent or cannot be read.
    std::optional<Bytes> currentItemFile(const UUID& id);
    // One above both the manifest's entry and the version in `currentFile`'s header (when it reads).
    uint64_t nextVersion(const UUID& id, const std::optional<Bytes>& currentFile);
    // Enters the item's new version in the manifest and writes the manifest with the next generation.
    void recordVersion(const UUID& id, uint64_t version);
    // Writes the item's new file and then the manifest naming `version`. When either write fails, the earlier file
    // (or none) and the manifest are as they were, in the folder and in memory.
    void replaceItem(const UUID& id, ByteView file, uint64_t version);
    // Whether the manifest file is the one of `generation` and names `version` for the item.
    bool manifestOnFileNames(const UUID& id, uint64_t version, uint64_t generation);
    std::filesystem::path localSecretPath(const std::string& name) const;
    void setManifest(Manifest manifest);
    // The Git blob identifiers of the copies that `state` records and that the notes of transfers name: the copies
    // kept in sync.base that may still serve as a common copy.
    std::set<std::string> namedCopies(const SyncState& state);
    // Writes `state` as "sync.json" and answers the identity of the file written (nullopt when it cannot be told).
    std::optional<FileIdentity> writeSyncState(const SyncState& state);
    SyncState readSyncState(bool taking);

    const std::filesystem::path url_;
    const UUID deviceID_;
    const WallClock clock_;
    mutable std::recursive_mutex mutex_;
    // Guards only the values the lock-free getters copy (header_, manifest_, touchIDSlot_).
    mutable std::mutex snapshotMutex_;
    VaultHeader header_;
    Manifest manifest_;
    std::optional<KeySlot> touchIDSlot_;
    std::unique_ptr<VaultKeys> keys_;
    // Whether manifest_ is exactly what the manifest file holds, so that writing it again can be skipped.
    bool manifestOnDisk_ = false;
    // The text of manifest_.versions as last written, changed entry by entry by recordVersion; null when another
    // change to the versions left it behind, and then made afresh by the next write.
    std::optional<ManifestText> manifestText_;
    // The sync state last read or written, with the identity of the file that held it: every writer replaces the
    // file by a rename, so an unchanged identity means unchanged contents and the file need not be parsed again.
    std::optional<std::pair<FileIdentity, SyncState>> syncStateRead_;
    // The bytes this store last wrote as the sync state, with the identity of the file it wrote them to.
    std::optional<std::pair<FileIdentity, Bytes>> syncStateWritten_;
    // Item files remembered for sync rounds, with the identity each was read under; forgotten by lock().
    std::map<UUID, std::pair<FileIdentity, std::shared_ptr<const KnownItemFile>>> knownItems_;
    // The items folder as itemIDsOnDisk() last listed it, so that knownItem() need not resolve the folder's path.
    FileDescriptor listedItemsFolder_;
    std::unique_ptr<SecureBytes> vaultKey_;
    // One guarded buffer for the boxes opened one by one (a sync's overviews, checks of changed details), made at the
    // first and freed by lock().
    std::optional<GuardedScratch> overviewScratch_;
    std::atomic<bool> unlocked_{false};
    // What every copy made through this store counts under.
    CopyWriter copyWriter_;
};

}  // namespace drovane
