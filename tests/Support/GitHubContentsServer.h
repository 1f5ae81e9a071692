#pragma once
// A stand-in for the GitHub REST API on 127.0.0.1 (a free port), for the GitHub store's tests: there is no local
// GitHub. It serves the public contents, blobs and repository interfaces as GitHub documents them, over repositories
// kept in memory:
//
//   GET    /repos/{owner}/{name}                      the repository ("full_name" in its canonical case)
//   GET    /repos/{owner}/{name}/contents/{path}?ref=  a file (Base64 "content" wrapped at 60 characters; empty with
//                                                     "encoding" "none" above largeFileSize) or a folder's entries
//   PUT    /repos/{owner}/{name}/contents/{path}       create (no "sha"), or replace exactly the blob "sha" names
//   DELETE /repos/{owner}/{name}/contents/{path}       remove exactly the blob "sha" names
//   GET    /repos/{owner}/{name}/git/blobs/{sha}       any blob the repository has held
//
// Owner and name match without case, as on GitHub. Blob identifiers are SHA-1 over "blob <length>\0" + bytes, as
// `git hash-object` computes them (computed here with OpenSSL, independently of the library). Answers follow
// GitHub's: 401 "Bad credentials" without the bearer token; 403 without a User-Agent; 404 "Not Found" for a missing
// repository, file or blob; 422 naming "sha" for a create over an existing file; 409 for a stale "sha"; 404 for a
// write or read on a branch that does not exist. A replace ("sha" given) of a file that is gone answers 404, or, as
// GitHub has been seen to do, creates the file and answers 201 (setReplaceOfMissingFileCreates). Requests are
// served concurrently and recorded; a write whose branch gained a commit while it was being made fails with 409,
// as GitHub's do (holdCommits lets a test make two writes overlap). Thread-safe.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Support/LoopbackHTTPServer.h"

namespace drovane::test {

class GitHubContentsServer {
  public:
    // Answers only requests carrying "Authorization: Bearer <token>".
    explicit GitHubContentsServer(std::string token);
    ~GitHubContentsServer();

    // "http://127.0.0.1:<port>", the API endpoint to give the store.
    std::string apiURL() const;

    // An empty repository whose one branch is `branch`. `fullName` is "owner/name".
    void createRepository(const std::string& fullName, const std::string& branch = "main");
    void createBranch(const std::string& fullName, const std::string& branch);

    // What the repository's branch holds, arranged or inspected behind the store's back. setFile commits nothing.
    std::optional<Bytes> file(const std::string& fullName, const std::string& path,
                              const std::string& branch = "main") const;
    void setFile(const std::string& fullName, const std::string& path, ByteView data,
                 const std::string& branch = "main");
    // The messages of the commits that PUT and DELETE made, oldest first.
    std::vector<std::string> commitMessages(const std::string& fullName) const;

    // Files larger than this many bytes come back from the contents API with empty "content" (GitHub: 1 MB).
    void setLargeFileSize(size_t bytes);
    // The blobs API serves every blob with its first byte changed.
    void setCorruptBlobs(bool corrupt);
    // Every request is answered with GitHub's rate-limit 403.
    void setRateLimited(bool limited);
    // A PUT naming a "sha" for a path that holds no file creates it (201) instead of answering 404.
    void setReplaceOfMissingFileCreates(bool creates);

    // Writes (PUT, DELETE) that pass their checks wait before committing until releaseCommits; each commits only if
    // its branch has not moved meanwhile, and otherwise fails with 409 as on GitHub.
    void holdCommits();
    // Waits until `count` writes are held; false when they are not after a few seconds.
    bool awaitHeldCommits(size_t count);
    void releaseCommits();

    std::vector<LoopbackHTTPServer::Request> requests() const;

    // SHA-1 blob identifier of `data`, as `git hash-object` prints it.
    static std::string blobSHA(ByteView data);

  private:
    struct Repository {
        std::string fullName;                                          // canonical case
        std::map<std::string, std::map<std::string, Bytes>> branches;  // branch -> path -> bytes
        std::map<std::string, Bytes> blobs;                            // every blob ever stored, by identifier
        std::vector<std::string> commits;
        std::map<std::string, size_t> heads;  // branch -> the number of commits made on it
    };

    std::string handle(const LoopbackHTTPServer::Request& request);
    std::string contents(std::unique_lock<std::mutex>& lock, Repository& repository, const std::string& method,
                         const std::string& path, const std::optional<std::string>& ref, const std::string& body);
    // Waits while commits are held; false when the branch gained a commit since `head`.
    bool mayCommit(std::unique_lock<std::mutex>& lock, Repository& repository, const std::string& branch, size_t head);
    std::string blob(Repository& repository, const std::string& sha) const;
    Repository* find(const std::string& fullName);
    const Repository* find(const std::string& fullName) const;

    std::string token_;
    mutable std::mutex mutex_;
    std::map<std::string, Repository> repositories_;  // by lower-cased full name
    size_t largeFileSize_ = 1024 * 1024;
    bool corruptBlobs_ = false;
    bool rateLimited_ = false;
    bool replaceOfMissingFileCreates_ = false;
    bool commitsHeld_ = false;
    size_t heldCommits_ = 0;
    std::condition_variable commitsChanged_;
    LoopbackHTTPServer http_;  // last: its thread calls handle() and stops before the state above goes
};

}  // namespace drovane::test
