/*
 * Stores and restores what this computer remembers between syncs. record() and isSame() keep and
 * consult the pairing of remote ETags with Git blob identifiers. toJSON() and fromJSON() convert
 * the state to and from a JSON tree. encoded() writes by hand the same bytes that
 * JSONCoding::encode(toJSON()) would give, so any new member has to be added to both, at its
 * sorted key position. differOnlyInLastSyncAt() cuts the "lastSyncAt" member out of two such
 * encodings and compares the rest, so it depends on the exact layout that encoded() gives that
 * member.
 */
#include "Sync/SyncState.h"

#include <optional>
#include <tuple>
#include <utility>

#include "Model/JSONTextWriter.h"
#include "Sync/GitBlob.h"

namespace drovane {

namespace {

using JSON = JSONCoding::JSON;

JSON versionsJSON(const std::map<std::string, uint64_t>& versions) {
    JSON object = JSON::object();
    for (const auto& [key, version] : versions) object[key] = version;
    return object;
}

// Returns null when the member is absent, and throws, naming the key, when it is present but not
// an object.
const JSON* objectMember(const JSON& json, const char* key) {
    const JSON* member = JSONCoding::optional(json, key);
    if (member && !member->is_object()) throw JSONCoding::Error(std::string(key) + " is not an object");
    return member;
}

std::map<std::string, uint64_t> versionsFrom(const JSON& json, const char* key) {
    std::map<std::string, uint64_t> versions;
    if (const JSON* member = objectMember(json, key))
        for (const auto& [item, version] : member->items()) versions[item] = JSONCoding::toUInt64(version);
    return versions;
}

// Writes `"key":` and the value through `writeValue` for each entry of an ordered map, in the map's (byte) order, as
// an object.
template <typename Map, typename WriteValue>
void writeObject(JSONTextWriter& out, const Map& map, WriteValue writeValue) {
    out.raw('{');
    // Commas go only between entries, so an empty map writes "{}".
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) out.raw(',');
        first = false;
        out.string(key);
        out.raw(':');
        writeValue(value);
    }
    out.raw('}');
}

std::string stringFrom(const JSON& value, const char* what) {
    if (!value.is_string()) throw JSONCoding::Error(std::string(what) + " is not a string");
    return value.get<std::string>();
}

// A single table serves both directions, so each name stays paired with its reason. A reason
// missing from the table would be written as "damaged" and would read back as that.
constexpr std::pair<UnappliedItem::Reason, const char*> reasonNames[] = {
    {UnappliedItem::Reason::damaged, "damaged"},
    {UnappliedItem::Reason::missing, "missing"},
    {UnappliedItem::Reason::older, "older"},
};

const char* nameOf(UnappliedItem::Reason reason) {
    for (const auto& [known, name] : reasonNames)
        if (known == reason) return name;
    return "damaged";
}

std::optional<UnappliedItem::Reason> reasonNamed(const std::string& name) {
    for (const auto& [reason, known] : reasonNames)
        if (name == known) return reason;
    // fromJSON drops an entry whose name is not in the table.
    return std::nullopt;
}

}  // namespace

void SyncState::record(const std::string& path, const std::string& etag, ByteView data) {
    // Hashes the bytes here, so callers that already hold the identifier use the other overload
    // and skip hashing twice.
    record(path, etag, GitBlob::sha(data));
}

void SyncState::record(const std::string& path, const std::string& etag, std::string sha) {
    objects[path] = KnownObject{etag, std::move(sha)};
}

bool SyncState::isSame(const std::string& path, const std::optional<std::string>& remoteEtag,
                       const std::optional<std::string>& localSha) const {
    if (!remoteEtag || !localSha) return false;
    // Stores that use the blob identifier as the ETag match directly, without any record: ETag
    // "abc" against local sha "abc" is true.
    if (*remoteEtag == *localSha) return true;
    auto known = objects.find(path);
    // Both halves must match the recorded pair. A remote ETag that changed since the record may
    // stand for other bytes.
    return known != objects.end() && known->second.etag == *remoteEtag && known->second.sha == *localSha;
}

uint64_t SyncState::baseVersion(const UUID& item) const {
    auto it = synced.find(item.uuidString());
    return it == synced.end() ? 0 : it->second;
}

JSON SyncState::toJSON() const {
    JSON objectsJSON = JSON::object();
    for (const auto& [path, known] : objects) objectsJSON[path] = {{"etag", known.etag}, {"sha", known.sha}};
    JSON json = {{"lastGeneration", lastGeneration},
                 {"synced", versionsJSON(synced)},
                 {"objects", std::move(objectsJSON)},
                 {"skipped", versionsJSON(skipped)},
                 {"filterFingerprint", filterFingerprint}};
    // Both optional members follow the same conditions as in encoded(), which keeps the two
    // encodings byte for byte equal.
    if (lastSyncAt) json["lastSyncAt"] = JSONCoding::timestamp(*lastSyncAt);
    if (!passedOver.empty()) {
        JSON passed = JSON::object();
        for (const auto& [key, reason] : passedOver) passed[key] = nameOf(reason);
        json["passedOver"] = std::move(passed);
    }
    return json;
}

Bytes SyncState::encoded() const {
    // Room for all of it, escapes aside, so that the text is never moved while it grows.
    size_t size = 128 + filterFingerprint.size();
    // The extra 24 bytes are exactly the punctuation of one entry: quotes around the path, the
    // etag and the sha, `{"etag":`, `,"sha":`, `}`, a colon and a comma.
    for (const auto& [path, known] : objects) size += path.size() + known.etag.size() + known.sha.size() + 24;
    for (const auto* versions : {&synced, &skipped})
        for (const auto& [key, version] : *versions) size += key.size() + 24;
    // 16 covers the quotes, the colon, the comma and a quoted reason name of at most 7 letters.
    for (const auto& [key, reason] : passedOver) size += key.size() + 16;
    JSONTextWriter out(size);
    // The members in key order, as the JSON library's ordered objects write them.
    const auto writeVersion = [&out](uint64_t version) { out.number(version); };
    out.raw("{\"filterFingerprint\":");
    out.string(filterFingerprint);
    out.raw(",\"lastGeneration\":");
    out.number(lastGeneration);
    if (lastSyncAt) {
        out.raw(",\"lastSyncAt\":");
        // differOnlyInLastSyncAt skips only digits after this member's name, so it relies on this
        // value being written as a plain unsigned integer.
        out.raw(JSONCoding::timestamp(*lastSyncAt).dump());
    }
    out.raw(",\"objects\":");
    // Inside each entry, "etag" comes before "sha", matching key order.
    writeObject(out, objects, [&out](const KnownObject& known) {
        out.raw("{\"etag\":");
        out.string(known.etag);
        out.raw(",\"sha\":");
        out.string(known.sha);
        out.raw('}');
    });
    if (!passedOver.empty()) {
        out.raw(",\"passedOver\":");
        writeObject(out, passedOver, [&out](UnappliedItem::Reason reason) { out.string(nameOf(reason)); });
    }
    out.raw(",\"skipped\":");
    writeObject(out, skipped, writeVersion);
    out.raw(",\"synced\":");
    writeObject(out, synced, writeVersion);
    out.raw('}');
    return std::move(out).take();
}

SyncState SyncState::fromJSON(const JSON& json) {
    if (!json.is_object()) throw JSONCoding::Error("sync state is not an object");
    SyncState state;
    if (const JSON* generation = JSONCoding::optional(json, "lastGeneration"))
        state.lastGeneration = JSONCoding::toUInt64(*generation);
    state.synced = versionsFrom(json, "synced");
    if (const JSON* time = JSONCoding::optional(json, "lastSyncAt")) state.lastSyncAt = JSONCoding::toTimestamp(*time);
    if (const JSON* objects = objectMember(json, "objects")) {
        for (const auto& [path, entry] : objects->items()) {
            if (!entry.is_object()) throw JSONCoding::Error("an object entry is not an object");
            // Both fields are required strings: a missing one throws through JSONCoding::required,
            // and a non-string one throws through stringFrom.
            state.objects[path] = KnownObject{stringFrom(JSONCoding::required(entry, "etag"), "etag"),
                                              stringFrom(JSONCoding::required(entry, "sha"), "sha")};
        }
    }
    state.skipped = versionsFrom(json, "skipped");
    if (const JSON* fingerprint = JSONCoding::optional(json, "filterFingerprint"))
        state.filterFingerprint = stringFrom(*fingerprint, "filterFingerprint");
    if (const JSON* passed = objectMember(json, "passedOver"))
        for (const auto& [item, reason] : passed->items())
            if (std::optional<UnappliedItem::Reason> known = reasonNamed(stringFrom(reason, "a passed-over reason")))
                state.passedOver[item] = *known;
    return state;
}

namespace {

// The encoding in two parts around its "lastSyncAt" member (nothing in the second when it has none). The member's
// name cannot occur inside a string, where its quotes would be escaped.
std::pair<std::string_view, std::string_view> aroundLastSyncAt(ByteView encoded) {
    const std::string_view text(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    static constexpr std::string_view member = "\"lastSyncAt\":";
    // Only the first occurrence counts. encoded() writes the member at most once.
    const size_t at = text.find(member);
    // With no member, the whole text is the head and the tail is empty.
    if (at == std::string_view::npos) return {text, {}};
    size_t end = at + member.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // The comma after the value is taken out with the member, and the comma before it stays at the
    // end of the head. For example, `5,"lastSyncAt":42,"objects"` splits into head `…5,` and tail
    // `"objects"…`, whose join is exactly the encoding without the member.
    if (end < text.size() && text[end] == ',') ++end;
    return {text.substr(0, at), text.substr(end)};
}

}  // namespace

bool SyncState::differOnlyInLastSyncAt(ByteView a, ByteView b) {
    // The two parts of each, read as one text: a member set on one side only leaves nothing on the other.
    const auto [aHead, aTail] = aroundLastSyncAt(a);
    const auto [bHead, bTail] = aroundLastSyncAt(b);
    // Texts of different total length cannot be equal, which also keeps the substr arithmetic
    // below within range.
    if (aHead.size() + aTail.size() != bHead.size() + bTail.size()) return false;
    const auto& [shortHead, shortTail, longHead, longTail] =
        aHead.size() <= bHead.size() ? std::tie(aHead, aTail, bHead, bTail) : std::tie(bHead, bTail, aHead, aTail);
    // Compares the head and tail without joining them. For example, with heads of 10 and 14 bytes,
    // the shorter head must equal the longer head's first 10 bytes. The longer head's last 4 bytes
    // must equal the first 4 bytes of the shorter tail, and the rest of the shorter tail must
    // equal the longer tail.
    const size_t split = shortHead.size(), overlap = longHead.size() - split;
    return longHead.substr(0, split) == shortHead && longHead.substr(split) == shortTail.substr(0, overlap) &&
           shortTail.substr(overlap) == longTail;
}

}  // namespace drovane
