#pragma once
// A RemoteStore over a GitHub repository, reached through the REST API's contents interface without a local clone.
// Each object is the file repo.prefix + path on repo.branch; each successful write or delete becomes one commit by
// GitHub ("vault: <path>", "vault: remove <path>"). An object's ETag is the blob identifier GitHub reports, which
// equals GitBlob::sha of its bytes. Compare-and-swap rests on the API's own precondition: a write or delete names
// the blob it expects to replace ("sha"), and GitHub refuses it when the file has moved on.
//
//   GitHubStore store(GitHubRepo("acme", "vault", "", "team/vault"), token, SyncNetwork::session());
//   store.verify();  // "acme/vault"
//
// Keeps nothing between calls, so several operations may run at once from any threads. The token is sent only in
// the "Authorization" header and is never logged or put into an error.

#include <optional>
#include <string>
#include <utility>

#include "Sync/GitHubRepo.h"
#include "Sync/HTTPClient.h"
#include "Sync/RemoteStore.h"

namespace drovane {

class GitHubStore : public RemoteStore {
  public:
    static constexpr const char* defaultAPI = "https://api.github.com";
    // The contents API may cut a folder listing at this many entries, so a listing this long cannot be trusted.
    static constexpr size_t listingLimit = 1000;

    // Keeps repo and token; no network traffic. `api` is the REST endpoint at whose root "/repos/…" is served: any
    // https address, or plain http to a loopback host (HTTPClient::requireSecure). Throws SyncError::notConfigured
    // when the owner or name is empty, SyncError::remote(0, …) when either could leave its path segment ("/", "..",
    // "." or a control character), and requireSecure's errors for the endpoint.
    GitHubStore(GitHubRepo repo, std::string token, HTTPSession& session, std::string api = defaultAPI);
    ~GitHubStore() override;
    GitHubStore(const GitHubStore&) = delete;
    GitHubStore& operator=(const GitHubStore&) = delete;

    const GitHubRepo& repo() const { return repo_; }

    // "GitHub " followed by repo.fullName().
    std::string displayName() const override;
    // A file whose content the contents API leaves out (large files) is fetched through the blobs API; bytes that
    // do not hash to the reported blob identifier fail with SyncError::remote(…, path + " failed its integrity
    // check on download").
    std::optional<RemoteObject> get(const std::string& path) override;
    // With ifMatch, a file that is gone is a conflict whatever GitHub answers: when it created the file afresh
    // (201) instead of refusing, the created file is removed again before the conflict is thrown.
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override;
    // The files directly inside the prefix folder, including hidden ones. A listing of listingLimit entries or more
    // fails, since GitHub may have cut it.
    std::map<std::string, std::string> list(const std::string& prefix) override;
    // Without ifMatch, the current blob is read first and removed by its identifier.
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override;

    // The repository's full name as GitHub reports it; SyncError::notFound("owner/name") when it does not exist
    // (or the token may not see it).
    std::string verify();

  private:
    struct Answer {
        Bytes body;
        int status = 0;
    };

    std::string repositoryURL() const;
    std::string contentsURL(const std::string& path, bool ref) const;
    HTTPRequest request(std::string method, std::string url) const;
    Answer send(HTTPRequest request) const;
    void check(const Answer& answer) const;
    Bytes blob(const std::string& sha) const;

    GitHubRepo repo_;
    std::string token_;
    HTTPClient http_;
    std::string api_;  // without a trailing "/"
};

}  // namespace drovane
