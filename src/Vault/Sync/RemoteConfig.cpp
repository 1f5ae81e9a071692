/*
 * Implements RemoteConfig's display name, credential lookup, store construction and its JSON form.
 * The variant's index serves both as the Kind and as the position in caseNames, so toJSON writes
 * the member of the current alternative and fromJSON maps a found member back by position. load
 * reads the configuration's local secret through decode and fromJSON, and persist writes encoded()
 * back or removes it when off. makeStore checks the credential against secretName() before it
 * builds the store that matches the kind.
 */
#include "Sync/RemoteConfig.h"

#include <array>
#include <utility>

#include "Store/VaultStore.h"
#include "Sync/FolderStore.h"
#include "Sync/GitHubStore.h"
#include "Sync/GitStore.h"
#include "Sync/HTTPClient.h"
#include "Sync/S3Store.h"
#include "Sync/SyncError.h"
#include "Sync/WebDAVStore.h"
#include "URL.h"

namespace drovane {

namespace {

using JSON = JSONCoding::JSON;

// The member names of the stored form, in the order of Kind.
constexpr std::array<const char*, 6> caseNames = {"off", "folder", "github", "git", "webdav", "s3"};
// The member that holds the payload for folder, github, git and s3; webdav spreads its two fields
// over "url" and "username" instead, and off has an empty body.
constexpr const char* payloadMember = "_0";

std::string fileURL(const std::filesystem::path& path) { return "file://" + percentEncode(path.string(), "/"); }

// Undoes fileURL. It accepts only the file scheme with an empty or "localhost" host, and a path
// that decodes strictly to a non-empty absolute path. Anything else throws JSONCoding::Error,
// which fromJSON passes on.
std::filesystem::path pathOfFileURL(const std::string& text) {
    std::optional<URL> url = URL::parse(text);
    if (!url) throw JSONCoding::Error("the folder is not a valid URL");
    if (url->scheme != "file" || !(url->host.empty() || url->host == "localhost"))
        throw JSONCoding::Error("the folder is not a file URL");
    std::optional<std::string> path = strictPercentDecode(url->path);
    if (!path || path->empty() || path->front() != '/') throw JSONCoding::Error("the folder's path is not valid");
    return *path;
}

// Checks only that the text parses as a URL. It returns the text as stored, not a normalised form.
std::string absoluteURL(const JSON& value) {
    std::string text = JSONCoding::toString(value);
    if (!URL::parse(text)) throw JSONCoding::Error("the address is not a valid URL");
    return text;
}

// The last component of a path, as a folder's name is shown: trailing separators do not count; the root is "/".
std::string lastPathComponent(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // Stripping stops at one character, so "/" and "///" both end as the root, while "/home/x/"
    // becomes "/home/x" and gives "x".
    if (text == "/") return text;
    return std::filesystem::path(text).filename().string();
}

// An empty credential counts as none, so makeStore rejects it just as it rejects a missing one.
bool present(const std::optional<std::string>& secret) { return secret && !secret->empty(); }

}  // namespace

std::string RemoteConfig::displayName() const {
    switch (kind()) {
        case Kind::off:
            return "Off";
        case Kind::folder:
            return "Folder: " + lastPathComponent(payload<Folder>()->path);
        case Kind::github:
            return "GitHub: " + payload<GitHubRepo>()->fullName();
        case Kind::git:
            return "Git: " + payload<GitConfig>()->url;
        case Kind::webdav: {
            const std::string& address = payload<WebDAV>()->url;
            std::optional<URL> url = URL::parse(address);
            return "WebDAV: " + (url && !url->host.empty() ? url->host : address);
        }
        case Kind::s3:
            return "S3: " + payload<S3Config>()->bucket;
    }
    return {};
}

// Names the separate local secret that holds the credential. resolveSecret, makeStore's check and
// the coordinator's saving of a typed credential all key off this name.
std::optional<std::string_view> RemoteConfig::secretName() const {
    switch (kind()) {
        case Kind::github:
            return "github-token";
        case Kind::webdav:
            return "webdav-password";
        case Kind::s3:
            return "s3-secret-key";
        default:
            return std::nullopt;
    }
}

std::shared_ptr<RemoteStore> RemoteConfig::makeStore(const std::optional<std::string>& secret) const {
    // The check comes before the switch, so the github, webdav and s3 cases can dereference secret
    // directly. For off, folder and git, secretName() is empty and the credential is not looked
    // at.
    if (secretName() && !present(secret)) throw SyncError::missingToken();
    switch (kind()) {
        case Kind::off:
            break;
        case Kind::folder:
            // The folder's hash cache location is derived from the same path.
            return std::make_shared<FolderStore>(payload<Folder>()->path,
                                                 FolderStore::defaultHashCacheFile(payload<Folder>()->path));
        case Kind::github:
            return std::make_shared<GitHubStore>(*payload<GitHubRepo>(), *secret, SyncNetwork::session());
        case Kind::git:
            // No credential is passed. The store is built from the config, a cache root and the
            // permitted transports.
            return std::make_shared<GitStore>(*payload<GitConfig>(), GitStore::defaultCacheRoot(),
                                              GitStore::defaultAllowedProtocols);
        case Kind::webdav:
            return std::make_shared<WebDAVStore>(payload<WebDAV>()->url, payload<WebDAV>()->username, *secret,
                                                 SyncNetwork::session());
        case Kind::s3:
            return std::make_shared<S3Store>(*payload<S3Config>(), *secret, SyncNetwork::session());
    }
    // Reached by off, whose case breaks out of the switch.
    throw SyncError::notConfigured();
}

RemoteSecret::~RemoteSecret() {
    // Wipes the credential's characters in place before the string's storage is released.
    if (text) wipe(*text);
}

std::optional<std::string> RemoteConfig::resolveSecret(VaultStore& store) const {
    std::optional<std::string_view> name = secretName();
    // Kinds without a secretName return nothing without touching the store.
    if (!name) return std::nullopt;
    return store.localSecret(std::string(*name));
}

RemoteConfig RemoteConfig::load(VaultStore& store) {
    try {
        std::optional<std::string> text = store.localSecret(storageName);
        // A missing secret means no method was saved, or sync was turned off, so it reads as off.
        return text ? decode(*text) : off();
    } catch (const std::exception&) {
        // A configuration that cannot be read or decoded turns sync off until the user saves a method again.
        return off();
    }
}

void RemoteConfig::persist(VaultStore& store) const {
    // Off writes nullopt, which removes the stored configuration instead of storing {"off":{}}.
    // The credential secrets are left untouched.
    store.setLocalSecret(storageName, isOff() ? std::nullopt : std::optional<std::string>(encoded()));
}

JSON RemoteConfig::toJSON() const {
    JSON body = JSON::object();
    switch (kind()) {
        case Kind::off:
            break;
        case Kind::folder:
            body[payloadMember] = fileURL(payload<Folder>()->path);
            break;
        case Kind::github:
            body[payloadMember] = payload<GitHubRepo>()->toJSON();
            break;
        case Kind::git:
            body[payloadMember] = payload<GitConfig>()->toJSON();
            break;
        case Kind::webdav:
            body["url"] = payload<WebDAV>()->url;
            body["username"] = payload<WebDAV>()->username;
            break;
        case Kind::s3:
            body[payloadMember] = payload<S3Config>()->toJSON();
            break;
    }
    return JSON{{caseNames[value_.index()], std::move(body)}};
}

RemoteConfig RemoteConfig::fromJSON(const JSON& json) {
    if (!json.is_object()) throw JSONCoding::Error("a sync configuration must be a JSON object");
    std::optional<Kind> found;
    // Every kind name is checked, so two kind members are refused as well as none. Members that
    // name no kind are not looked at.
    for (size_t index = 0; index < caseNames.size(); ++index) {
        if (!json.contains(caseNames[index])) continue;
        if (found) throw JSONCoding::Error("Invalid number of keys found, expected one.");
        found = static_cast<Kind>(index);
    }
    if (!found) throw JSONCoding::Error("Invalid number of keys found, expected one.");
    const JSON& body = json.at(caseNames[static_cast<size_t>(*found)]);
    // Even off's payload must be an object, so {"off":null} is refused.
    if (!body.is_object()) throw JSONCoding::Error("a sync configuration's payload must be a JSON object");
    switch (*found) {
        case Kind::off:
            return off();
        case Kind::folder:
            return folder(pathOfFileURL(JSONCoding::toString(JSONCoding::required(body, payloadMember))));
        case Kind::github:
            return github(GitHubRepo::fromJSON(JSONCoding::required(body, payloadMember)));
        case Kind::git:
            return git(GitConfig::fromJSON(JSONCoding::required(body, payloadMember)));
        case Kind::webdav:
            return webdav(absoluteURL(JSONCoding::required(body, "url")),
                          JSONCoding::toString(JSONCoding::required(body, "username")));
        case Kind::s3:
            return s3(S3Config::fromJSON(JSONCoding::required(body, payloadMember)));
    }
    // Not reached for any found kind, because each case returns.
    return off();
}

std::string RemoteConfig::encoded() const { return toJSON().dump(); }

RemoteConfig RemoteConfig::decode(std::string_view text) {
    JSON json;
    try {
        // Parse errors of the JSON library are rethrown as JSONCoding::Error so that callers catch
        // a single type.
        json = JSON::parse(text);
    } catch (const JSON::exception& error) {
        throw JSONCoding::Error(error.what());
    }
    return fromJSON(json);
}

}  // namespace drovane
