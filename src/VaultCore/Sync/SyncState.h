#pragma once
// What this computer remembers about its last synchronisation with the remote: the manifest generation it last
// committed (the rollback floor), the item versions both sides last agreed on, which remote bytes it last saw under
// which ETag, the items the filter held back and that filter's fingerprint, the items the last sync (or the join)
// passed over and why, and when the last sync finished. Kept in the vault folder as "sync.json"; never leaves the
// computer. A plain value.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Bytes.h"
#include "Model/JSONCoding.h"
#include "Model/Timestamp.h"
#include "Sync/SyncReport.h"
#include "UUID.h"

namespace drovane {

struct SyncState {
    // The ETag the remote gave for some bytes and their Git blob identifier.
    struct KnownObject {
        std::string etag;
        std::string sha;
        bool operator==(const KnownObject&) const = default;
    };

    static constexpr const char* fileName = "sync.json";

    uint64_t lastGeneration = 0;
    std::map<std::string, uint64_t> synced;  // item UUID (upper-case text) -> version both sides held
    std::optional<Timestamp> lastSyncAt;
    std::map<std::string, KnownObject> objects;  // remote path -> what was last written or read there
    std::map<std::string, uint64_t> skipped;     // item UUID (upper-case text) -> version the filter held back
    std::string filterFingerprint;
    // item UUID (upper-case text) -> why the last committed sync, or the join, passed the item over: what is wrong
    // with its copy on the remote (SyncReport::unapplied). A computer that holds no file of such an item tells it
    // apart from one whose file went missing here.
    std::map<std::string, UnappliedItem::Reason> passedOver;

    // Remembers that `path` held `data` under `etag`, replacing what was known of the path.
    void record(const std::string& path, const std::string& etag, ByteView data);
    // The same, for bytes whose Git blob identifier `sha` is already at hand.
    void record(const std::string& path, const std::string& etag, std::string sha);

    // Whether the remote object at `path`, listed under `remoteEtag`, holds the bytes of a local file whose Git blob
    // identifier is `localSha`: false when either is missing; true when they are equal (stores whose ETag is the
    // blob identifier); otherwise true exactly when `objects[path]` is that ETag with that identifier.
    bool isSame(const std::string& path, const std::optional<std::string>& remoteEtag,
                const std::optional<std::string>& localSha) const;

    // `synced` at the UUID's upper-case text, 0 when absent.
    uint64_t baseVersion(const UUID& item) const;

    bool operator==(const SyncState&) const = default;

    // Every member but "lastSyncAt" and "passedOver" is always written; "lastSyncAt" only when set, "passedOver" only
    // when it names an item, each with "damaged", "missing" or "older".
    JSONCoding::JSON toJSON() const;
    // Exactly the bytes of JSONCoding::encode(toJSON()), written without building the JSON tree: a large vault's
    // state is saved after every sync. Throws like JSONCoding::encode (text that is not UTF-8, a time out of range).
    Bytes encoded() const;
    // True when two encodings (as encoded() writes them) say the same but for "lastSyncAt": a save that changes
    // nothing else may spare the flushes that make its rename crash-proof, since losing it loses only that time.
    static bool differOnlyInLastSyncAt(ByteView a, ByteView b);
    // Missing or null members keep their defaults; unknown members are ignored, and so is a "passedOver" entry of a
    // reason this program does not know. A member of the wrong type, a number that does not fit, or an "objects" entry
    // without "etag" or "sha" throws JSONCoding::Error.
    static SyncState fromJSON(const JSONCoding::JSON& json);
};

}  // namespace drovane
