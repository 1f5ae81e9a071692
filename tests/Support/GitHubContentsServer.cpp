/*
 * Implements the fake API. LoopbackHTTPServer calls handle(), which, holding mutex_, checks the
 * User-Agent, the token and the rate-limit switch, then splits the target and routes to the
 * repository, blob or contents answers. Test-side setters and request handlers share one
 * repository map, holding branches of path-to-bytes maps, blobs by SHA, commit messages and
 * per-branch commit counters, all guarded by mutex_. A write notes its branch's counter before
 * mayCommit, which may release the lock while commits are held, and commits only if the counter
 * has not moved; releaseCommits wakes such writers through commitsChanged_.
 */
#include "Support/GitHubContentsServer.h"

#include <openssl/evp.h>

#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <vector>

#include "URL.h"

namespace drovane::test {

namespace {

using JSON = nlohmann::json;

// The unsigned char cast keeps tolower defined for bytes above 0x7F. The lower-cased name is the
// repository map's key, which makes lookups case-insensitive.
std::string lowercased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// `headers` is taken by value so the JSON content type can be appended without touching the
// caller's list.
std::string answer(int status, const JSON& body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    return LoopbackHTTPServer::response(status, body.dump(), headers);
}

std::string failure(int status, const std::string& message) {
    return answer(status, {{"message", message}, {"documentation_url", "https://docs.github.com/rest"}});
}

std::string notFound() { return failure(404, "Not Found"); }

// Base64 as the API sends it: wrapped at 60 characters, each line ending in a line feed.
std::string wrappedBase64(ByteView data) {
    std::string plain = base64Encode(data), out;
    // For example, 130 Base64 characters become lines of 60, 60 and 10 characters, each followed
    // by "\n".
    for (size_t at = 0; at < plain.size(); at += 60) out += plain.substr(at, 60) + "\n";
    return out;
}

// Keeps empty pieces: "/repos/a/b" gives "", "repos", "a", "b"; "a/" gives "a", ""; and an empty
// text gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// A member that is absent or not a string both give nullopt, so a numeric "sha" is treated as not
// supplied.
std::optional<std::string> stringMember(const JSON& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

// The handler lambda captures `this`; http_ is the last member, so it is built after all the state
// handle() reads.
GitHubContentsServer::GitHubContentsServer(std::string token)
    : token_(std::move(token)),
      http_([this](const LoopbackHTTPServer::Request& request) { return handle(request); },
            LoopbackHTTPServer::Serving::concurrently) {}

GitHubContentsServer::~GitHubContentsServer() { releaseCommits(); }  // no write may wait while the server stops

std::string GitHubContentsServer::apiURL() const { return http_.url(""); }

// Hashes the git blob object "blob <size>", a NUL, then the bytes; "hello" is hashed as "blob
// 5\0hello". EVP_Digest sets `length` to the digest's size, 20 for SHA-1.
std::string GitHubContentsServer::blobSHA(ByteView data) {
    std::string header = "blob " + std::to_string(data.size());
    Bytes object(header.begin(), header.end());
    object.push_back(0);
    object.insert(object.end(), data.begin(), data.end());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(object.data(), object.size(), digest, &length, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 failed");
    return hexEncode(ByteView(digest, length));
}

void GitHubContentsServer::createRepository(const std::string& fullName, const std::string& branch) {
    std::lock_guard lock(mutex_);
    // operator[] creates the repository or reuses an existing one. Creating it again keeps its
    // files and adds the branch, and the stored full name takes the new casing.
    Repository& repository = repositories_[lowercased(fullName)];
    repository.fullName = fullName;
    // Makes an empty branch; a branch that already exists is left as it is.
    repository.branches[branch];
}

void GitHubContentsServer::createBranch(const std::string& fullName, const std::string& branch) {
    std::lock_guard lock(mutex_);
    // Does nothing when the repository is unknown.
    if (Repository* repository = find(fullName)) repository->branches[branch];
}

// Both overloads lower-case the name to match the map's keys. Callers must already hold mutex_.
GitHubContentsServer::Repository* GitHubContentsServer::find(const std::string& fullName) {
    auto found = repositories_.find(lowercased(fullName));
    return found == repositories_.end() ? nullptr : &found->second;
}

const GitHubContentsServer::Repository* GitHubContentsServer::find(const std::string& fullName) const {
    auto found = repositories_.find(lowercased(fullName));
    return found == repositories_.end() ? nullptr : &found->second;
}

std::optional<Bytes> GitHubContentsServer::file(const std::string& fullName, const std::string& path,
                                                const std::string& branch) const {
    std::lock_guard lock(mutex_);
    const Repository* repository = find(fullName);
    // The count check comes before at(), so an unknown branch yields nullopt instead of throwing.
    if (!repository || !repository->branches.count(branch)) return std::nullopt;
    const auto& files = repository->branches.at(branch);
    auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
}

void GitHubContentsServer::setFile(const std::string& fullName, const std::string& path, ByteView data,
                                   const std::string& branch) {
    std::lock_guard lock(mutex_);
    Repository* repository = find(fullName);
    if (!repository) throw std::logic_error("no repository " + fullName);
    repository->branches[branch][path] = Bytes(data.begin(), data.end());
    // The blob is stored as well so the blobs API can serve it. No commit is recorded and no head
    // counter changes, so a pending write does not see the branch as moved.
    repository->blobs[blobSHA(data)] = Bytes(data.begin(), data.end());
}

std::vector<std::string> GitHubContentsServer::commitMessages(const std::string& fullName) const {
    std::lock_guard lock(mutex_);
    const Repository* repository = find(fullName);
    return repository ? repository->commits : std::vector<std::string>{};
}

void GitHubContentsServer::setLargeFileSize(size_t bytes) {
    std::lock_guard lock(mutex_);
    largeFileSize_ = bytes;
}

void GitHubContentsServer::setCorruptBlobs(bool corrupt) {
    std::lock_guard lock(mutex_);
    corruptBlobs_ = corrupt;
}

void GitHubContentsServer::setRateLimited(bool limited) {
    std::lock_guard lock(mutex_);
    rateLimited_ = limited;
}

void GitHubContentsServer::setReplaceOfMissingFileCreates(bool creates) {
    std::lock_guard lock(mutex_);
    replaceOfMissingFileCreates_ = creates;
}

void GitHubContentsServer::holdCommits() {
    std::lock_guard lock(mutex_);
    commitsHeld_ = true;
}

// The predicate is checked under the lock; after 10 seconds with fewer than `count` writes held,
// the wait returns false.
bool GitHubContentsServer::awaitHeldCommits(size_t count) {
    std::unique_lock lock(mutex_);
    return commitsChanged_.wait_for(lock, std::chrono::seconds(10), [&] { return heldCommits_ >= count; });
}

void GitHubContentsServer::releaseCommits() {
    {
        std::lock_guard lock(mutex_);
        commitsHeld_ = false;
    }
    // Notifies after the lock is released, so woken writers can take the mutex at once.
    commitsChanged_.notify_all();
}

bool GitHubContentsServer::mayCommit(std::unique_lock<std::mutex>& lock, Repository& repository,
                                     const std::string& branch, size_t head) {
    // wait() releases mutex_, so other requests run meanwhile; this is how two writes overlap.
    // Both note the same head, the first released commits and bumps it, and the second then fails
    // the comparison. Counting and notifying lets awaitHeldCommits see each writer arrive.
    if (commitsHeld_) {
        ++heldCommits_;
        commitsChanged_.notify_all();
        commitsChanged_.wait(lock, [&] { return !commitsHeld_; });
        --heldCommits_;
    }
    // operator[] gives 0 for a branch that has never had a commit.
    return repository.heads[branch] == head;
}

std::vector<LoopbackHTTPServer::Request> GitHubContentsServer::requests() const { return http_.requests(); }

// Checks run in a fixed order: a missing User-Agent gets 403 before the token is looked at, and
// the rate-limit 403 applies only to requests that pass both. Both "Bearer" and "token"
// authorization schemes are accepted.
std::string GitHubContentsServer::handle(const LoopbackHTTPServer::Request& request) {
    std::unique_lock lock(mutex_);
    if (request.header("user-agent").empty())
        return failure(
            403,
            "Request forbidden by administrative rules. Please make sure your request has a User-Agent "
            "header (https://docs.github.com/en/rest/overview/resources-in-the-rest-api#user-agent-required).");
    const std::string authorization = request.header("authorization");
    if (authorization != "Bearer " + token_ && authorization != "token " + token_)
        return failure(401, "Bad credentials");
    if (rateLimited_)
        return answer(403,
                      {{"message", "API rate limit exceeded for user ID 1."},
                       {"documentation_url", "https://docs.github.com/rest/overview/rate-limits-for-the-rest-api"}},
                      {{"X-RateLimit-Limit", "5000"}, {"X-RateLimit-Remaining", "0"}});

    // The query is cut off before splitting, and each path piece is percent-decoded only after
    // splitting.
    const size_t question = request.target.find('?');
    std::vector<std::string> pieces = split(request.target.substr(0, question), '/');
    for (std::string& piece : pieces) piece = percentDecode(piece);
    std::optional<std::string> ref;
    // Only "ref=" items are read, and when several appear the last one wins.
    if (question != std::string::npos)
        for (const std::string& item : split(request.target.substr(question + 1), '&'))
            if (item.rfind("ref=", 0) == 0) ref = percentDecode(item.substr(4));

    // "", "repos", owner, name, ...
    if (pieces.size() < 4 || !pieces[0].empty() || pieces[1] != "repos") return notFound();
    Repository* repository = find(pieces[2] + "/" + pieces[3]);
    if (!repository) return notFound();
    // The default branch reported is the first branch in name order, not the one created first. A
    // repository made with "main" that later gains "dev" reports "dev".
    if (pieces.size() == 4 && request.method == "GET")
        return answer(200, {{"full_name", repository->fullName},
                            {"name", split(repository->fullName, '/')[1]},
                            {"default_branch", repository->branches.begin()->first},
                            {"private", true}});
    // Exactly "", repos, owner, name, git, blobs and the SHA.
    if (pieces.size() == 7 && pieces[4] == "git" && pieces[5] == "blobs" && request.method == "GET")
        return blob(*repository, pieces[6]);
    if (pieces.size() >= 5 && pieces[4] == "contents") {
        std::string path;
        // Empty pieces are skipped, so trailing or doubled slashes name the same path. Nothing
        // after "contents" gives the root path "".
        for (size_t i = 5; i < pieces.size(); ++i)
            if (!pieces[i].empty()) path += (path.empty() ? "" : "/") + pieces[i];
        return contents(lock, *repository, request.method, path, ref, request.body);
    }
    return notFound();
}

std::string GitHubContentsServer::blob(Repository& repository, const std::string& sha) const {
    auto found = repository.blobs.find(sha);
    if (found == repository.blobs.end()) return notFound();
    Bytes data = found->second;
    // The first byte's low bit is flipped while "sha" still names the original, so a client that
    // checks the hash sees a mismatch. An empty blob is served unchanged.
    if (corruptBlobs_ && !data.empty()) data[0] ^= 0x01;
    return answer(200, {{"sha", sha},
                        {"size", data.size()},
                        {"content", wrappedBase64(data)},
                        {"encoding", "base64"},
                        {"node_id", "B_" + sha.substr(0, 8)}});
}

std::string GitHubContentsServer::contents(std::unique_lock<std::mutex>& lock, Repository& repository,
                                           const std::string& method, const std::string& path,
                                           const std::optional<std::string>& ref, const std::string& body) {
    if (method == "GET") {
        // With no ref, the first branch in name order is read, as with the default branch above.
        const std::string branch = ref.value_or(repository.branches.begin()->first);
        auto files = repository.branches.find(branch);
        if (files == repository.branches.end()) return failure(404, "No commit found for the ref " + branch);
        if (auto found = files->second.find(path); found != files->second.end()) {
            const Bytes& data = found->second;
            // Strictly greater: a file of exactly largeFileSize_ bytes still comes back with its
            // content.
            const bool large = data.size() > largeFileSize_;
            return answer(200, {{"type", "file"},
                                {"encoding", large ? "none" : "base64"},
                                {"size", data.size()},
                                {"name", split(path, '/').back()},
                                {"path", path},
                                {"content", large ? "" : wrappedBase64(data)},
                                {"sha", blobSHA(data)}});
        }
        // A folder: its files and the first level of its subfolders, in name order.
        const std::string folder = path.empty() ? "" : path + "/";
        JSON entries = JSON::array();
        std::set<std::string> folders;
        for (const auto& [filePath, data] : files->second) {
            // Prefix match on "path/", so folder "a" does not pick up "ab/x". The root's empty
            // prefix matches every file.
            if (filePath.compare(0, folder.size(), folder) != 0) continue;
            std::string rest = filePath.substr(folder.size());
            size_t slash = rest.find('/');
            if (slash == std::string::npos) {
                entries.push_back({{"type", "file"},
                                   {"name", rest},
                                   {"path", filePath},
                                   {"sha", blobSHA(data)},
                                   {"size", data.size()}});
            } else if (folders.insert(rest.substr(0, slash)).second) {
                const std::string name = rest.substr(0, slash);
                entries.push_back({{"type", "dir"},
                                   {"name", name},
                                   {"path", folder + name},
                                   {"sha", blobSHA(asBytes("tree " + folder + name))},
                                   {"size", 0}});
            }
        }
        // A path that is neither a file nor a prefix of one answers 404, and so does the root of
        // an empty branch.
        if (entries.empty()) return notFound();
        return answer(200, entries);
    }

    if (method != "PUT" && method != "DELETE") return notFound();
    // With exceptions off, malformed JSON parses to a discarded value, which is not an object, so
    // it answers 400.
    JSON request = JSON::parse(body, nullptr, false);
    if (!request.is_object()) return failure(400, "Problems parsing JSON");
    auto message = stringMember(request, "message");
    if (!message) return failure(422, "Invalid request.\n\n\"message\" wasn't supplied.");
    // Writes take their branch from the body's "branch", not from the query's ref.
    const std::string branch = stringMember(request, "branch").value_or(repository.branches.begin()->first);
    auto files = repository.branches.find(branch);
    if (files == repository.branches.end()) return failure(404, "Branch " + branch + " not found");
    auto sha = stringMember(request, "sha");
    auto current = files->second.find(path);
    const bool exists = current != files->second.end();
    // The commit is made on the branch as it stands now; the branch only moves to it if nothing landed meanwhile.
    const size_t head = repository.heads[branch];
    // Commit identifiers are hashed from the branch and a count; with the head at 2 on "main",
    // this commit is the hash of "main commit 3".
    auto commitName = [&](size_t count) { return blobSHA(asBytes(branch + " commit " + std::to_string(count))); };
    const std::string commit = commitName(head + 1);
    auto moved = [&] {
        // Built lazily so it reads the branch's head after the wait, naming the commit the branch
        // actually moved to.
        return failure(409, "is at " + commitName(repository.heads[branch]) + " but expected " + commitName(head));
    };

    if (method == "DELETE") {
        // Checks run in order: a missing "sha" gets 422, a missing file 404, a stale "sha" 409,
        // and only then can the write wait.
        if (!sha) return failure(422, "Invalid request.\n\n\"sha\" wasn't supplied.");
        if (!exists) return notFound();
        if (*sha != blobSHA(current->second)) return failure(409, path + " does not match " + *sha);
        if (!mayCommit(lock, repository, branch, head)) return moved();
        // The blob stays in `blobs`, so the blobs API still serves the deleted content.
        files->second.erase(path);
        repository.commits.push_back(*message);
        ++repository.heads[branch];
        return answer(200, {{"content", nullptr}, {"commit", {{"sha", commit}, {"message", *message}}}});
    }

    auto content = stringMember(request, "content");
    if (!content) return failure(422, "Invalid request.\n\n\"content\" wasn't supplied.");
    auto data = base64Decode(*content);
    if (!data) return failure(422, "content is not valid Base64");
    // With a file present, "sha" is required, so the dereference two lines down is safe only
    // because of this order.
    if (exists && !sha) return failure(422, "Invalid request.\n\n\"sha\" wasn't supplied.");
    // When the switch is set, a replace of a missing file falls through and creates it.
    if (!exists && sha && !replaceOfMissingFileCreates_) return notFound();
    if (exists && *sha != blobSHA(current->second)) return failure(409, path + " does not match " + *sha);
    // The checks above ran before any wait. Only the head comparison stops a write that became
    // stale meanwhile.
    if (!mayCommit(lock, repository, branch, head)) return moved();
    const std::string newSHA = blobSHA(*data);
    files->second[path] = *data;
    repository.blobs[newSHA] = *data;
    repository.commits.push_back(*message);
    ++repository.heads[branch];
    // 200 for a replace and 201 for a create, including a replace that created a missing file.
    return answer(exists ? 200 : 201, {{"content",
                                        {{"type", "file"},
                                         {"name", split(path, '/').back()},
                                         {"path", path},
                                         {"sha", newSHA},
                                         {"size", data->size()}}},
                                       {"commit", {{"sha", commit}, {"message", *message}}}});
}

}  // namespace drovane::test
