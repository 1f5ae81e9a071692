#pragma once
// The sync method chosen for one vault on this computer, with its non-secret parameters: a folder here (perhaps one
// a file-syncing service keeps in step), a GitHub repository through the contents API, a Git repository through
// `git`, a WebDAV collection, an S3-compatible bucket, or no sync at all. A plain value.
//
// It lives inside the vault it belongs to, as the local secret "sync-config" (sealed, never synchronised), in this
// JSON form: one member named after the kind, holding the payload:
//
//   {"off":{}}                       {"folder":{"_0":"file:///home/ada/Sync/Vault"}}
//   {"github":{"_0":{"owner":…,"name":…,"branch":…,"prefix":…}}}
//   {"git":{"_0":{"url":…,"branch":…,"prefix":…}}}
//   {"webdav":{"url":"https://dav.example.org/vault/","username":"ada"}}
//   {"s3":{"_0":{"endpoint":…,"region":…,"bucket":…,"prefix":…,"accessKeyID":…}}}
//
// The credential a method needs is never part of the value: it is kept beside it as a local secret of its own
// (secretName()), so saving a new method with an empty credential field keeps the one stored before.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Model/JSONCoding.h"
#include "Sync/GitConfig.h"
#include "Sync/GitHubRepo.h"
#include "Sync/S3Config.h"

namespace drovane {

class RemoteStore;
class VaultStore;

// A method's credential on its way to a store (resolved from the vault or typed into the settings), wiped when this
// copy goes: background work carries it in closures that outlive the call that made it.
struct RemoteSecret {
    std::optional<std::string> text;
    ~RemoteSecret();
};

class RemoteConfig {
  public:
    enum class Kind { off, folder, github, git, webdav, s3 };

    struct Folder {
        std::filesystem::path path;  // absolute
        bool operator==(const Folder&) const = default;
    };
    struct WebDAV {
        std::string url;  // the collection's absolute address
        std::string username;
        bool operator==(const WebDAV&) const = default;
    };

    // The local secret that holds the configuration.
    static constexpr const char* storageName = "sync-config";

    RemoteConfig() = default;  // off
    static RemoteConfig off() { return {}; }
    static RemoteConfig folder(std::filesystem::path path) { return RemoteConfig(Folder{std::move(path)}); }
    static RemoteConfig github(GitHubRepo repo) { return RemoteConfig(std::move(repo)); }
    static RemoteConfig git(GitConfig config) { return RemoteConfig(std::move(config)); }
    static RemoteConfig webdav(std::string url, std::string username) {
        return RemoteConfig(WebDAV{std::move(url), std::move(username)});
    }
    static RemoteConfig s3(S3Config config) { return RemoteConfig(std::move(config)); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isOff() const { return kind() == Kind::off; }
    // The payload when the value is of that kind (Folder, GitHubRepo, GitConfig, WebDAV, S3Config), else null.
    template <class Payload>
    const Payload* payload() const {
        return std::get_if<Payload>(&value_);
    }

    // "Off", "Folder: <last path component>", "GitHub: <owner>/<name>", "Git: <url>", "WebDAV: <host>" (the whole
    // address when it has no host), "S3: <bucket>".
    std::string displayName() const;
    // "github-token", "webdav-password" or "s3-secret-key"; none for off, folder and git.
    std::optional<std::string_view> secretName() const;

    // A new store for this method; the caller owns it. A credential counts only when present and not empty: GitHub,
    // WebDAV and S3 without one throw SyncError::missingToken; off throws SyncError::notConfigured; folder and git
    // ignore it. The stores' own refusals (an invalid address, plain http to another host) pass through unchanged.
    // Git may use only the ssh and https transports. Callable from any thread.
    std::shared_ptr<RemoteStore> makeStore(const std::optional<std::string>& secret) const;
    // The stored credential of this method (none without a secretName, without touching the store); the store's
    // errors (a locked vault, an unreadable file) pass through.
    std::optional<std::string> resolveSecret(VaultStore& store) const;

    // The vault's configuration; off when none is stored, it cannot be read or it does not decode. Never throws.
    static RemoteConfig load(VaultStore& store);
    // Stores the configuration in the vault, replacing the earlier one; off removes it (the credentials stay).
    // The store's errors pass through.
    void persist(VaultStore& store) const;

    // The JSON form above. fromJSON accepts exactly that shape: an object with exactly one member named after a
    // kind (others are ignored), whose value is an object holding every payload member as a string (extra members
    // ignored), URLs that parse as absolute addresses and, for a folder, a file address. Throws JSONCoding::Error.
    JSONCoding::JSON toJSON() const;
    static RemoteConfig fromJSON(const JSONCoding::JSON& json);
    std::string encoded() const;                        // compact JSON text
    static RemoteConfig decode(std::string_view text);  // throws JSONCoding::Error

    // Same kind and equal payloads.
    bool operator==(const RemoteConfig&) const = default;

  private:
    using Value = std::variant<std::monostate, Folder, GitHubRepo, GitConfig, WebDAV, S3Config>;
    explicit RemoteConfig(Value value) : value_(std::move(value)) {}

    Value value_;
};

}  // namespace drovane
