/*
 * Turns a BridgeResponse into compact JSON bytes and wipes the secrets a response holds. encode
 * starts an object with id and ok, adds each filled optional through setIfPresent and the item,
 * credential and info helpers, then hands the tree to JSONCoding::encode. A non-finite sync time
 * or a JSON library exception gives nullopt. The tree's strings are wiped on every exit, since it
 * may carry a password or code.
 */
#include "Bridge/BridgeResponse.h"

#include <cmath>

#include "Model/JSONCoding.h"

namespace drovane {

namespace {

using JSON = nlohmann::json;

// Thrown only by encodeSync for a non-finite `last`, and caught in encode.
struct NotEncodable {};

template <typename T>
void setIfPresent(JSON& object, const char* name, const std::optional<T>& value) {
    // An empty optional leaves the member out entirely rather than writing null.
    if (value) object[name] = *value;
}

JSON encodeItem(const BridgeItem& item) {
    // These four members are always written; the optional ones follow only when set.
    JSON json{{"id", item.id.uuidString()}, {"title", item.title}, {"type", item.type}, {"favorite", item.favorite}};
    setIfPresent(json, "username", item.username);
    setIfPresent(json, "host", item.host);
    setIfPresent(json, "category", item.category);
    return json;
}

JSON encodeCredential(const BridgeCredential& credential) {
    // The password is always written; username and totp only when present.
    JSON json{{"password", credential.password}};
    setIfPresent(json, "username", credential.username);
    setIfPresent(json, "totp", credential.totp);
    return json;
}

JSON encodeSync(const BridgeSync& sync) {
    JSON json{{"state", sync.state}};
    setIfPresent(json, "backend", sync.backend);
    if (sync.last) {
        // The JSON writer would turn these into null.
        if (!std::isfinite(*sync.last)) throw NotEncodable{};
        json["last"] = *sync.last;
    }
    setIfPresent(json, "error", sync.error);
    return json;
}

JSON encodeInfo(const BridgeInfo& info) {
    JSON json{{"workspace", info.workspace},
              {"workspaceIcon", info.workspaceIcon},
              {"workspaceColor", info.workspaceColor},
              {"sync", encodeSync(info.sync)}};
    setIfPresent(json, "items", info.items);
    setIfPresent(json, "rotate", info.rotate);
    setIfPresent(json, "rotateTitles", info.rotateTitles);
    setIfPresent(json, "localOnly", info.localOnly);
    return json;
}

}  // namespace

BridgeResponse::~BridgeResponse() {
    if (credential) {
        wipe(credential->password);
        if (credential->totp) wipe(*credential->totp);
    }
    if (code) wipe(*code);
}

BridgeResponse BridgeResponse::failure(int64_t id, std::string error) {
    BridgeResponse response;
    response.id = id;
    // Every other optional stays empty, so encode writes only id, ok and error.
    response.ok = false;
    response.error = std::move(error);
    return response;
}

std::optional<Bytes> BridgeResponse::encode() const {
    JSON json{{"id", id}, {"ok", ok}};
    // Declared after `json`, so it is destroyed first and wipes the strings while `json` still
    // exists, on return and on each catch.
    struct WipeOnExit {
        JSON& json;
        ~WipeOnExit() { JSONCoding::wipeStrings(json); }
    } wipeOnExit{json};
    try {
        setIfPresent(json, "error", error);
        setIfPresent(json, "locked", locked);
        if (items) {
            // The array is created before the loop, so an empty list is still written as [].
            json["items"] = JSON::array();
            for (const BridgeItem& item : *items) json["items"].push_back(encodeItem(item));
        }
        if (credential) json["credential"] = encodeCredential(*credential);
        setIfPresent(json, "version", version);
        if (info) json["info"] = encodeInfo(*info);
        setIfPresent(json, "code", code);
        setIfPresent(json, "remaining", remaining);
        return JSONCoding::encode(json);  // refuses invalid UTF-8
    } catch (const NotEncodable&) {
        return std::nullopt;
    } catch (const JSON::exception&) {
        return std::nullopt;
    }
}

}  // namespace drovane
