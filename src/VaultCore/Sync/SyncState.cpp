#include "Sync/SyncState.h"

#include <algorithm>
#include <charconv>
#include <string_view>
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

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// Appends `text` as a JSON string, as JSONCoding::encode writes it. Printable ASCII other than the quote and the
// backslash is written as it stands; anything else goes through the JSON library, which escapes and checks it.
void appendString(Bytes& out, const std::string& text) {
    const bool plain =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        append(out, JSON(text).dump(-1, ' ', false, JSON::error_handler_t::strict));
        return;
    }
    out.push_back('"');
    append(out, text);
    out.push_back('"');
}

// Appends `"key":` for each entry of an ordered map through `value`, in the map's (byte) order, as an object.
template <typename Map, typename AppendValue>
void appendObject(Bytes& out, const Map& map, AppendValue appendValue) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) out.push_back(',');
        first = false;
        appendString(out, key);
        out.push_back(':');
        appendValue(value);
    }
    out.push_back('}');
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
    // Room for all of it, escapes aside, so that the text is never moved while it grows.
    size_t size = 128 + filterFingerprint.size();
    for (const auto& [path, known] : objects) size += path.size() + known.etag.size() + known.sha.size() + 24;
    for (const auto* versions : {&synced, &skipped})
        for (const auto& [key, version] : *versions) size += key.size() + 24;
    Bytes out;
    out.reserve(size);
    // The members in key order, as the JSON library's ordered objects write them.
    const auto appendVersion = [&out](uint64_t version) {
        char digits[24];
        append(out, std::string_view(digits, std::to_chars(digits, digits + sizeof digits, version).ptr - digits));
    };
    append(out, "{\"filterFingerprint\":");
    appendString(out, filterFingerprint);
    append(out, ",\"lastGeneration\":");
    appendVersion(lastGeneration);
    if (lastSyncAt) {
        append(out, ",\"lastSyncAt\":");
        append(out, JSONCoding::timestamp(*lastSyncAt).dump());
    }
    append(out, ",\"objects\":");
    appendObject(out, objects, [&out](const KnownObject& known) {
        append(out, "{\"etag\":");
        appendString(out, known.etag);
        append(out, ",\"sha\":");
        appendString(out, known.sha);
        out.push_back('}');
    });
    append(out, ",\"skipped\":");
    appendObject(out, skipped, appendVersion);
    append(out, ",\"synced\":");
    appendObject(out, synced, appendVersion);
    out.push_back('}');
    return out;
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
