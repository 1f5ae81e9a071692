#pragma once
// The editable form state of one sync method: the kind of remote and every text the sync-method form lets the user
// type, kept as typed so that half-typed values can live in the screens. One record serves every kind: each kind
// reads only its own fields and the others keep what they hold, so switching the kind back and forth loses nothing.
//
// It is never stored: commit() turns it into the RemoteConfig that is (the store configurations normalise the
// text), and RemoteDraft(config) shows a stored one again. The credential (`secret`) is never part of a
// RemoteConfig: the screens hand it to the synchroniser separately, so a draft made from a configuration has none.
// A plain value; any thread.

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Sync/RemoteConfig.h"

namespace drovane {

struct RemoteDraft {
    // The rows of the "Sync method" chooser, in this order.
    enum class Backend { off, folder, github, git, webdav, s3 };
    static constexpr std::array<Backend, 6> allBackends = {Backend::off, Backend::folder, Backend::github,
                                                           Backend::git, Backend::webdav, Backend::s3};
    // "off", "folder", "github", "git", "webdav", "s3"; and back (exactly those texts, else nullopt).
    static std::string_view rawValue(Backend backend);
    static std::optional<Backend> backendNamed(std::string_view rawValue);
    // The chooser's row: "Off", "Synced folder", ... and the line under it.
    static QString title(Backend backend);
    static QString subtitle(Backend backend);

    Backend backend = Backend::off;
    std::string folderPath;       // may begin with "~" for the home folder
    std::string owner;            // GitHub
    std::string repo;             // GitHub
    std::string branch = "main";  // GitHub and Git
    std::string prefix;           // GitHub, Git and S3: the folder inside the repository or bucket
    std::string gitURL;
    std::string davURL;
    std::string davUser;
    std::string s3Endpoint;
    std::string s3Region;
    std::string s3Bucket;
    std::string s3AccessKey;
    std::string secret;  // the GitHub token, WebDAV password or S3 secret key as typed; empty when none was typed

    RemoteDraft() = default;
    // The draft that shows a stored configuration, in its normalised form; `secret` empty.
    explicit RemoteDraft(const RemoteConfig& config);

    // Whether the typed text is enough to try the method. Tests the raw text (nothing trimmed), never the secret:
    //   off     always                 folder   a path
    //   github  owner and repository   git      GitConfig(gitURL, branch, prefix).isValid()
    //   webdav  an address with a host (URL::parse of the untrimmed text) and a user name
    //   s3      an endpoint with a host, a bucket and an access key ID
    bool isComplete() const;

    // The configuration the draft describes. Never fails and does not require isComplete(). A folder path has a
    // leading "~" or "~user" expanded and is made absolute (against the working folder, like any file address);
    // a WebDAV address loses blanks and tabs at both ends and becomes invalidAddress when it does not parse then.
    // The store configurations normalise the rest.
    RemoteConfig commit() const;

    // Overwrites the typed secret in memory, then empties it. The draft's owner calls it once the secret has served
    // and before the draft is replaced or goes: assigning or clearing a string leaves its characters in its storage.
    void forgetSecret();

    // The address a WebDAV draft commits to when its address does not parse: one that can never be reached.
    static constexpr const char* invalidAddress = "https://invalid";

    // Every field, the secret included.
    bool operator==(const RemoteDraft&) const = default;
};

}  // namespace drovane
