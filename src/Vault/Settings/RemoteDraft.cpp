/*
 * Converts between a saved RemoteConfig and the editable fields of the sync settings. The
 * constructor spreads a config over the fields, isComplete() decides whether the fields for the
 * chosen backend are enough, and commit() builds a fresh config from them. A static table gives
 * each backend its stored name, title and subtitle. Folder paths are resolved at commit, with
 * tilde expansion against the working folder, and the secret is never taken from a config.
 */
#include "Settings/RemoteDraft.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "Bytes.h"
#include "URL.h"
#include "Unicode.h"

namespace drovane {

namespace {

// One row per backend: its stored name and the two lines shown in the backend menu.
struct BackendRow {
    RemoteDraft::Backend backend;
    const char* rawValue;
    const char* title;
    const char* subtitle;
};

// row() indexes this table by the enum's numeric value, so the rows must stay in the order of
// Backend's enumerators.
constexpr BackendRow rows[] = {
    {RemoteDraft::Backend::off, "off", "Off", "Keep the vault on this computer only"},
    {RemoteDraft::Backend::folder, "folder", "Synced folder", "Syncthing, Dropbox, a network share"},
    {RemoteDraft::Backend::github, "github", "GitHub", "A private repository, with a token"},
    {RemoteDraft::Backend::git, "git", "Git (SSH)", "Any git host, using your SSH keys"},
    {RemoteDraft::Backend::webdav, "webdav", "WebDAV", "Nextcloud, Synology, a NAS"},
    {RemoteDraft::Backend::s3, "s3", "S3-compatible", "AWS S3, Cloudflare R2, MinIO, Backblaze"},
};

const BackendRow& row(RemoteDraft::Backend backend) { return rows[static_cast<size_t>(backend)]; }

bool hasHost(const std::string& address) {
    // An address that parses but has no host, such as a bare path, is rejected.
    const std::optional<URL> url = URL::parse(address);
    return url && !url->host.empty();
}

// The home folder of the user named `name` (this user's for an empty name), as the shell's tilde expansion finds it.
std::optional<std::string> homeFolder(const std::string& name) {
    if (name.empty()) {
        // An unset or empty HOME falls through to the password database.
        if (const char* home = std::getenv("HOME"); home && *home) return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // If sysconf reports no limit (-1 or 0), a 16384-byte buffer is used instead.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    const int failed = name.empty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                                    : getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // A lookup error, an unknown user or an entry without a home folder all give nullopt.
    if (failed || !found || !found->pw_dir) return std::nullopt;
    return std::string(found->pw_dir);
}

// "~" and "~user" at the start of a path become that home folder; a user that does not exist leaves it unchanged.
std::string expandingTilde(const std::string& path) {
    if (path.empty() || path.front() != '~') return path;
    const size_t slash = path.find('/');
    // Example: "~alice/notes" gives the name "alice" and keeps "/notes"; "~" and "~/notes" give an
    // empty name, which means this user.
    const std::string name = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::optional<std::string> home = homeFolder(name);
    if (!home) return path;
    return *home + (slash == std::string::npos ? std::string() : path.substr(slash));
}

// The folder's path as its directory address names it: absolute, without trailing separators (but the root).
std::filesystem::path directoryPath(const std::string& typed) {
    // Like any file address, a relative path (an empty one too) names a folder below the working folder.
    std::error_code failed;
    std::filesystem::path absolute = std::filesystem::current_path(failed);
    // std::filesystem::absolute puts the working folder in front of a relative path and leaves an
    // absolute one as it is.
    if (!typed.empty()) absolute = std::filesystem::absolute(expandingTilde(typed), failed);
    // Example: with no working folder, "Sync" becomes "/Sync" and an empty path becomes "/".
    if (failed) absolute = "/" + expandingTilde(typed);  // no working folder to resolve against
    std::string path = absolute.string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string_view RemoteDraft::rawValue(Backend backend) { return row(backend).rawValue; }

std::optional<RemoteDraft::Backend> RemoteDraft::backendNamed(std::string_view rawValue) {
    for (const BackendRow& candidate : rows)
        if (rawValue == candidate.rawValue) return candidate.backend;
    return std::nullopt;
}

QString RemoteDraft::title(Backend backend) { return QString::fromUtf8(row(backend).title); }

QString RemoteDraft::subtitle(Backend backend) { return QString::fromUtf8(row(backend).subtitle); }

// Each case reads the payload of its own kind. The off case sets nothing, and no case fills
// secret, so a draft made from a saved config must be given its credential again.
RemoteDraft::RemoteDraft(const RemoteConfig& config) {
    switch (config.kind()) {
        case RemoteConfig::Kind::off:
            break;
        case RemoteConfig::Kind::folder:
            backend = Backend::folder;
            folderPath = config.payload<RemoteConfig::Folder>()->path.string();
            break;
        case RemoteConfig::Kind::github: {
            const GitHubRepo& repository = *config.payload<GitHubRepo>();
            backend = Backend::github;
            owner = repository.owner;
            repo = repository.name;
            branch = repository.branch;
            prefix = repository.prefix;
            break;
        }
        case RemoteConfig::Kind::git: {
            const GitConfig& git = *config.payload<GitConfig>();
            backend = Backend::git;
            gitURL = git.url;
            branch = git.branch;
            prefix = git.prefix;
            break;
        }
        case RemoteConfig::Kind::webdav: {
            const RemoteConfig::WebDAV& dav = *config.payload<RemoteConfig::WebDAV>();
            backend = Backend::webdav;
            davURL = dav.url;
            davUser = dav.username;
            break;
        }
        case RemoteConfig::Kind::s3: {
            const S3Config& s3 = *config.payload<S3Config>();
            backend = Backend::s3;
            s3Endpoint = s3.endpoint;
            s3Region = s3.region;
            s3Bucket = s3.bucket;
            prefix = s3.prefix;
            s3AccessKey = s3.accessKeyID;
            break;
        }
    }
}

bool RemoteDraft::isComplete() const {
    switch (backend) {
        case Backend::off:
            return true;
        case Backend::folder:
            return !folderPath.empty();
        case Backend::github:
            return !owner.empty() && !repo.empty();
        case Backend::git:
            // Git completeness is GitConfig's own validity check on the URL, branch and prefix.
            return GitConfig(gitURL, branch, prefix).isValid();
        case Backend::webdav:
            return hasHost(davURL) && !davUser.empty();
        case Backend::s3:
            // Region and prefix may be empty; the endpoint must carry a host, and the bucket and
            // access key must be filled.
            return hasHost(s3Endpoint) && !s3Bucket.empty() && !s3AccessKey.empty();
    }
    // Reached only for a value outside the named backends; such a draft is never complete.
    return false;
}

void RemoteDraft::forgetSecret() {
    wipe(secret);
    // Clearing after the wipe leaves the secret empty, so the connect form's credential check sees
    // none.
    secret.clear();
}

RemoteConfig RemoteDraft::commit() const {
    switch (backend) {
        case Backend::off:
            return RemoteConfig::off();
        case Backend::folder:
            return RemoteConfig::folder(directoryPath(folderPath));
        case Backend::github:
            return RemoteConfig::github(GitHubRepo(owner, repo, branch, prefix));
        case Backend::git:
            return RemoteConfig::git(GitConfig(gitURL, branch, prefix));
        case Backend::webdav: {
            // Blanks around the typed address are dropped before parsing; an address that
            // URL::parse rejects is stored as invalidAddress rather than as typed.
            const std::string address = Unicode::trimmed(davURL, Unicode::isBlank);
            return RemoteConfig::webdav(URL::parse(address) ? address : invalidAddress, davUser);
        }
        case Backend::s3:
            return RemoteConfig::s3(S3Config(s3Endpoint, s3Region, s3Bucket, prefix, s3AccessKey));
    }
    // A value outside the named backends commits as off.
    return RemoteConfig::off();
}

}  // namespace drovane
