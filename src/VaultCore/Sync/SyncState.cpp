#include "Sync/SyncState.h"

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
