#include "Sync/SyncState.h"

#include <algorithm>
#include <utility>

#include "Sync/GitBlob.h"

namespace drovane {

namespace {

using JSON = JSONCoding::JSON;

JSON versionsJSON(const std::map<std::string, uint64_t>& versions) {
    JSON object = JSON::object();
    for (const auto& [key, version] : versions) object[key] = version;
    return object;
}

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

// Appends `text` as a JSON string, as JSONCoding::encode writes it. Printable ASCII other than the quote and the
// backslash is written as it stands; anything else goes through the JSON library, which escapes and checks it.
void appendString(std::string& out, const std::string& text) {
    const bool plain =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        out += JSON(text).dump(-1, ' ', false, JSON::error_handler_t::strict);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

// Appends `"key":` for each entry of an ordered map through `value`, in the map's (byte) order, as an object.
template <typename Map, typename AppendValue>
void appendObject(std::string& out, const Map& map, AppendValue appendValue) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) out += ',';
        first = false;
        appendString(out, key);
        out += ':';
        appendValue(value);
    }
    out += '}';
}

std::string stringFrom(const JSON& value, const char* what) {
    if (!value.is_string()) throw JSONCoding::Error(std::string(what) + " is not a string");
    return value.get<std::string>();
}

}  // namespace

void SyncState::record(const std::string& path, const std::string& etag, ByteView data) {
    record(path, etag, GitBlob::sha(data));
}

void SyncState::record(const std::string& path, const std::string& etag, std::string sha) {
    objects[path] = KnownObject{etag, std::move(sha)};
}

bool SyncState::isSame(const std::string& path, const std::optional<std::string>& remoteEtag,
                       const std::optional<std::string>& localSha) const {
    if (!remoteEtag || !localSha) return false;
    if (*remoteEtag == *localSha) return true;
    auto known = objects.find(path);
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
    if (lastSyncAt) json["lastSyncAt"] = JSONCoding::timestamp(*lastSyncAt);
    return json;
}

Bytes SyncState::encoded() const {
    // The members in key order, as the JSON library's ordered objects write them.
    std::string out;
    out.reserve(128 + objects.size() * 140 + (synced.size() + skipped.size()) * 48);
    const auto appendVersion = [&out](uint64_t version) { out += std::to_string(version); };
    out += "{\"filterFingerprint\":";
    appendString(out, filterFingerprint);
    out += ",\"lastGeneration\":";
    appendVersion(lastGeneration);
    if (lastSyncAt) {
        out += ",\"lastSyncAt\":";
        out += JSONCoding::timestamp(*lastSyncAt).dump();
    }
    out += ",\"objects\":";
    appendObject(out, objects, [&out](const KnownObject& known) {
        out += "{\"etag\":";
        appendString(out, known.etag);
        out += ",\"sha\":";
        appendString(out, known.sha);
        out += '}';
    });
    out += ",\"skipped\":";
    appendObject(out, skipped, appendVersion);
    out += ",\"synced\":";
    appendObject(out, synced, appendVersion);
    out += '}';
    return Bytes(out.begin(), out.end());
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
            state.objects[path] = KnownObject{stringFrom(JSONCoding::required(entry, "etag"), "etag"),
                                              stringFrom(JSONCoding::required(entry, "sha"), "sha")};
        }
    }
    state.skipped = versionsFrom(json, "skipped");
    if (const JSON* fingerprint = JSONCoding::optional(json, "filterFingerprint"))
        state.filterFingerprint = stringFrom(*fingerprint, "filterFingerprint");
    return state;
}

}  // namespace drovane
