#include "Sync/GitHubStore.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "Sync/GitBlob.h"
#include "Sync/SyncError.h"
#include "URL.h"
#include "Unicode.h"

namespace drovane {

namespace {

using JSON = nlohmann::json;

constexpr const char* logCategory = "github";

// The parsed body, or a discarded value when it is not JSON.
JSON parsed(const Bytes& body) { return JSON::parse(body.begin(), body.end(), nullptr, false); }

// GitHub's error text: the string member "message" of a JSON object body, otherwise empty.
std::string message(const Bytes& body) {
    JSON json = parsed(body);
    if (json.is_object()) {
        auto found = json.find("message");
        if (found != json.end() && found->is_string()) return found->get<std::string>();
    }
    return {};
}

bool mentions(const std::string& text, std::string_view word) {
    return Unicode::asciiLowercased(text).find(word) != std::string::npos;
}

// The string member `key` of a JSON object, if it has one.
std::optional<std::string> stringMember(const JSON& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The API wraps its Base64 at 60 characters; everything outside the alphabet is skipped, as GitHub's clients do.
std::optional<Bytes> decodeContent(const std::string& text) {
    std::string alphabet;
    alphabet.reserve(text.size());
    for (unsigned char c : text)
        if (std::isalnum(c) || c == '+' || c == '/' || c == '=') alphabet += static_cast<char>(c);
    return base64Decode(alphabet);
}

// Git names blobs by 40 (SHA-1) or 64 (SHA-256) lower-case hexadecimal digits.
bool isBlobIdentifier(const std::string& sha) {
    if (sha.size() != 40 && sha.size() != 64) return false;
    for (unsigned char c : sha)
        if (!std::isdigit(c) && (c < 'a' || c > 'f')) return false;
    return true;
}

// Request bodies are small JSON objects of strings; text that is not UTF-8 is replaced rather than thrown on.
Bytes jsonBody(const JSON& body) { return toBytes(body.dump(-1, ' ', false, JSON::error_handler_t::replace)); }

}  // namespace

GitHubStore::GitHubStore(GitHubRepo repo, std::string token, HTTPSession& session, std::string api)
    : repo_(std::move(repo)), token_(std::move(token)), http_(session, logCategory), api_(std::move(api)) {
    if (repo_.owner.empty() || repo_.name.empty()) throw SyncError::notConfigured();
    if (!repo_.hasUsableNames())
        throw SyncError::remote(
            0, "The GitHub owner and repository name must not hold \"/\", \"..\" or control characters.");
    HTTPClient::requireSecure(api_);
    while (!api_.empty() && api_.back() == '/') api_.pop_back();
}

GitHubStore::~GitHubStore() { wipe(token_); }

std::string GitHubStore::displayName() const { return "GitHub " + repo_.fullName(); }

std::string GitHubStore::repositoryURL() const {
    return api_ + "/repos/" + HTTPClient::encodePath(repo_.owner) + "/" + HTTPClient::encodePath(repo_.name);
}

std::string GitHubStore::contentsURL(const std::string& path, bool ref) const {
    // encodeStorePath refuses "." and ".." pieces, which a URL parser would resolve into another API path.
    std::string url = repositoryURL() + "/contents/" + HTTPClient::encodeStorePath(repo_.prefix + path);
    if (ref) url += "?ref=" + percentEncode(repo_.branch);
    return url;
}

HTTPRequest GitHubStore::request(std::string method, std::string url) const {
    HTTPRequest request;
    request.headers.reserve(5);
    std::string authorization = "Bearer " + token_;  // moved, not copied, so send() wipes the only copy
    request.headers.emplace_back("Authorization", std::move(authorization));
    request.headers.emplace_back("Accept", "application/vnd.github+json");
    request.headers.emplace_back("X-GitHub-Api-Version", "2022-11-28");
    request.headers.emplace_back("User-Agent", "Drovane");
    if (method == "PUT") request.headers.emplace_back("Content-Type", "application/json");
    request.method = std::move(method);
    request.url = std::move(url);
    request.timeout = 30;
    return request;
}

GitHubStore::Answer GitHubStore::send(HTTPRequest request) const {
    // The request's copy of the token goes with it, whatever happens.
    struct WipeHeaders {
        HTTPRequest& request;
        ~WipeHeaders() {
            for (auto& header : request.headers) wipe(header.second);
        }
    } wipeHeaders{request};

    auto [body, response] = http_.send(request);
    Answer answer{std::move(body), response.status};
    if (answer.status >= 400) {
        auto url = URL::parse(request.url);
        std::string path = url ? percentDecode(url->path) : std::string("?");
        SyncLog::write(SyncLog::Level::error, logCategory, path + " \u2192 " + message(answer.body));
    }
    return answer;
}

void GitHubStore::check(const Answer& answer) const {
    const int status = answer.status;
    if ((status >= 200 && status < 300) || status == 404) return;
    if (status == 401) throw SyncError::unauthorized();
    std::string text = message(answer.body);
    if (status == 403) {
        if (mentions(text, "rate limit")) throw SyncError::remote(403, text);
        throw SyncError::unauthorized();
    }
    throw SyncError::remote(status, text);
}

std::optional<RemoteObject> GitHubStore::get(const std::string& path) {
    Answer answer = send(request("GET", contentsURL(path, true)));
    if (answer.status == 404) return std::nullopt;
    check(answer);

    JSON json = parsed(answer.body);
    auto sha = stringMember(json, "sha");
    if (!sha) throw SyncError::remote(answer.status, "unexpected contents response");
    auto content = stringMember(json, "content");
    std::optional<Bytes> data = content ? decodeContent(*content) : std::nullopt;
    if (!data) throw SyncError::remote(answer.status, "object too large for the contents API");
    if (GitBlob::sha(*data) == *sha) return RemoteObject{std::move(*data), std::move(*sha)};

    // The contents API leaves "content" empty for large files; the blobs API still serves them.
    const std::string integrityFailure = path + " failed its integrity check on download";
    // Anything but a blob identifier can never match GitBlob::sha, and must not be pasted into a URL.
    if (!isBlobIdentifier(*sha)) throw SyncError::remote(answer.status, integrityFailure);
    Bytes bytes = blob(*sha);
    if (GitBlob::sha(bytes) != *sha) throw SyncError::remote(answer.status, integrityFailure);
    return RemoteObject{std::move(bytes), std::move(*sha)};
}

Bytes GitHubStore::blob(const std::string& sha) const {
    Answer answer = send(request("GET", repositoryURL() + "/git/blobs/" + sha));
    check(answer);
    const std::string unavailable = "blob " + sha + " unavailable";
    if (answer.status != 200) throw SyncError::remote(answer.status, unavailable);
    auto content = stringMember(parsed(answer.body), "content");
    std::optional<Bytes> data = content ? decodeContent(*content) : std::nullopt;
    if (!data) throw SyncError::remote(answer.status, unavailable);
    return std::move(*data);
}

std::string GitHubStore::put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) {
    JSON body = {{"message", "vault: " + path}, {"content", base64Encode(data)}, {"branch", repo_.branch}};
    // Without "sha" GitHub only creates; with it, it only replaces exactly that blob.
    if (ifMatch) body["sha"] = *ifMatch;
    HTTPRequest put = request("PUT", contentsURL(path, false));
    put.body = jsonBody(body);
    Answer answer = send(std::move(put));

    const int status = answer.status;
    if (status == 200 || status == 201) {
        JSON json = parsed(answer.body);
        std::optional<std::string> sha;
        if (json.is_object() && json.contains("content")) sha = stringMember(json["content"], "sha");
        if (!sha) throw SyncError::remote(status, "missing sha in response");
        if (ifMatch && status == 201) {
            // A replace of a file that another computer deleted meanwhile: GitHub may create the file again instead
            // of refusing. The write lost its race, so it is taken back (unless someone changed the file since).
            try {
                remove(path, *sha);
            } catch (const SyncError&) {
                // Left for the next round, which sees the file like any other: the conflict is the news.
            }
            throw SyncError::conflict(path);
        }
        return *sha;
    }
    if ((status == 404 && ifMatch) || status == 409) throw SyncError::conflict(path);
    if (status == 422 && mentions(message(answer.body), "sha")) throw SyncError::conflict(path);
    check(answer);
    throw SyncError::remote(status, message(answer.body));
}

std::map<std::string, std::string> GitHubStore::list(const std::string& prefix) {
    std::string folder = prefix;
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    Answer answer = send(request("GET", contentsURL(folder, true)));
    if (answer.status == 404) return {};
    check(answer);

    JSON json = parsed(answer.body);
    const bool isListing =
        json.is_array() && std::all_of(json.begin(), json.end(), [](const JSON& entry) { return entry.is_object(); });
    if (!isListing) throw SyncError::remote(answer.status, folder + " is not a directory");
    if (json.size() >= listingLimit)
        throw SyncError::remote(answer.status, folder +
                                                   " has 1,000 or more files; the GitHub contents listing is "
                                                   "truncated. Split items into a prefix per vault or move to the "
                                                   "Git trees API.");

    std::map<std::string, std::string> files;
    for (const JSON& entry : json) {
        auto name = stringMember(entry, "name");
        auto sha = stringMember(entry, "sha");
        if (stringMember(entry, "type") == "file" && name && sha) files[prefix + *name] = *sha;
    }
    return files;
}

void GitHubStore::remove(const std::string& path, const std::optional<std::string>& ifMatch) {
    std::string sha;
    if (ifMatch) {
        sha = *ifMatch;
    } else {
        auto current = get(path);
        if (!current) return;
        sha = current->etag;
    }
    HTTPRequest remove = request("DELETE", contentsURL(path, false));
    remove.body = jsonBody({{"message", "vault: remove " + path}, {"sha", sha}, {"branch", repo_.branch}});
    Answer answer = send(std::move(remove));

    const int status = answer.status;
    if (status == 200 || status == 404) return;
    if (status == 409 || status == 422) throw SyncError::conflict(path);
    check(answer);
    throw SyncError::remote(status, message(answer.body));
}

std::string GitHubStore::verify() {
    Answer answer = send(request("GET", repositoryURL()));
    if (answer.status == 404) throw SyncError::notFound(repo_.owner + "/" + repo_.name);
    check(answer);
    return stringMember(parsed(answer.body), "full_name").value_or(repo_.fullName());
}

}  // namespace drovane
