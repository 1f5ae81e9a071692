#include "Sync/S3Store.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "Sync/RemotePaths.h"
#include "Sync/S3ListParser.h"
#include "Sync/SyncError.h"
#include "URL.h"
#include "Unicode.h"

namespace drovane {

namespace {

// The key's pieces (empty ones kept), each with every byte but A-Z a-z 0-9 - . _ ~ escaped, joined by "/".
std::string escaped(const std::vector<std::string_view>& pieces) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += '/';
        out += percentEncode(pieces[i]);
    }
    return out;
}

// The text between the first "<Code>" and the first "</Code>" of an S3 error body, verbatim; empty when absent.
std::string errorCode(ByteView body) {
    const std::string text = toString(body);
    if (!Unicode::isValid(text)) return "";
    size_t open = text.find("<Code>");
    size_t close = text.find("</Code>");
    if (open == std::string::npos || close == std::string::npos || close < open + 6) return "";
    return text.substr(open + 6, close - open - 6);
}

// An ETag goes back to the server inside a header; one holding a line break or another control character (which
// a listing can carry as an XML character reference) would split or corrupt the request.
void requireSendableETag(const std::string& etag) {
    for (unsigned char c : etag)
        if (c < 0x20 || c == 0x7F) throw SyncError::remote(0, "An ETag holds control characters and cannot be sent.");
}

}  // namespace

S3Store::S3Store(S3Config config, std::string_view secretKey, HTTPSession& session, Clock now)
    : config_(std::move(config)), http_(session, "s3"), now_(std::move(now)) {
    auto endpoint = URL::parse(config_.endpoint);
    if (!endpoint || config_.bucket.empty() || config_.accessKeyID.empty() || secretKey.empty())
        throw SyncError::notConfigured();
    HTTPClient::requireSecure(config_.endpoint);
    endpoint_ = std::move(*endpoint);
    credentials_.accessKey = config_.accessKeyID;
    credentials_.secretKey = SecureBytes(asBytes(secretKey));
    if (!now_) now_ = drovane::now;
}

std::string S3Store::displayName() const { return "S3 " + config_.bucket; }

std::string S3Store::escapedKeyOf(const std::string& path) const {
    const std::string key = config_.prefix + path;
    const std::vector<std::string_view> pieces = RemotePaths::pieces(key);
    // The HTTP layer resolves "." and ".." pieces before sending, which would address (and sign) another key.
    if (std::any_of(pieces.begin(), pieces.end(), RemotePaths::isDotPiece))
        throw SyncError::remote(0, path + " is not a valid store path");
    return escaped(pieces);
}

std::string S3Store::requestURL(const std::string& key, const Query& query) const {
    return addressOf(escaped(RemotePaths::pieces(key)), query);
}

std::string S3Store::addressOf(const std::string& escapedKey, const Query& query) const {
    std::string path = endpoint_.path;
    if (!path.empty() && path.back() == '/') path.pop_back();
    path += "/" + percentEncode(config_.bucket);
    if (!escapedKey.empty()) path += "/" + escapedKey;  // empty exactly when the key is
    const bool ipv6 = endpoint_.host.find(':') != std::string::npos;
    std::string url = endpoint_.scheme + "://" + (ipv6 ? "[" + endpoint_.host + "]" : endpoint_.host);
    if (endpoint_.port) url += ":" + std::to_string(*endpoint_.port);
    url += path;
    std::string queryText;
    for (const auto& [name, value] : query) {
        if (!queryText.empty()) queryText += '&';
        queryText += percentEncode(name) + "=" + percentEncode(value);
    }
    if (!queryText.empty()) url += "?" + queryText;
    return url;
}

std::pair<Bytes, HTTPResponse> S3Store::send(const std::string& method, const std::string& escapedKey,
                                             const Query& query, const std::map<std::string, std::string>& headers,
                                             ByteView body) const {
    HTTPRequest request{method, addressOf(escapedKey, query), {}, Bytes(body.begin(), body.end()), 60};
    for (const auto& header : headers) request.headers.push_back(header);
    request.headers.emplace_back("User-Agent", "Drovane");
    const std::string payloadHash = SigV4::sha256Hex(body);
    for (const auto& header :
         SigV4::sign(method, request.url, headers, payloadHash, now_(), config_.region, "s3", credentials_))
        request.headers.push_back(header);
    return http_.send(request);
}

SyncError S3Store::fail(const HTTPResponse& response, ByteView body, const std::string& path) const {
    const std::string code = errorCode(body);
    switch (response.status) {
        case 404:
            return code == "NoSuchBucket" ? SyncError::notFound("bucket " + config_.bucket) : SyncError::notFound(path);
        case 401:
        case 403:
            return SyncError::unauthorized();
        default:
            return SyncError::remote(response.status, code.empty() ? "unexpected response" : code);
    }
}

std::optional<RemoteObject> S3Store::get(const std::string& path) {
    auto [body, response] = send("GET", escapedKeyOf(path), {}, {}, {});
    if (response.status == 404) return std::nullopt;
    if (response.status != 200) throw fail(response, body, path);
    auto etag = response.header("ETag");
    if (!etag || etag->empty()) throw SyncError::remote(0, noETagMessage);
    return RemoteObject{std::move(body), std::move(*etag)};
}

std::string S3Store::ifMatchValue(const std::string& etag) const {
    if (!unquotedIfMatch_ || etag.size() < 2 || etag.front() != '"' || etag.back() != '"') return etag;
    return etag.substr(1, etag.size() - 2);
}

std::string S3Store::put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) {
    if (ifMatch) requireSendableETag(*ifMatch);
    auto attempt = [&] {
        const std::map<std::string, std::string> condition =
            ifMatch ? std::map<std::string, std::string>{{"If-Match", ifMatchValue(*ifMatch)}}
                    : std::map<std::string, std::string>{{"If-None-Match", "*"}};
        return send("PUT", escapedKeyOf(path), {}, condition, data);
    };
    auto [body, response] = attempt();
    // A refusal while the object still carries the very tag sent is no lost race. Some servers (Ceph RGW) compare
    // If-Match only with the unquoted form of the ETag they hand out: the server wants it unquoted, from now on. One
    // that keeps refusing while the object keeps the tag refuses every conditional write (a write racing this one may
    // explain one refusal, not three), and trying again at the next sync would never help.
    for (int refusals = 1; response.status == 412 && ifMatch && holdsETag(path, *ifMatch); ++refusals) {
        if (refusals == 3) throw SyncError::remote(412, refusesConditionalWritesMessage);
        if (ifMatch->size() > 2 && ifMatch->front() == '"' && ifMatch->back() == '"') unquotedIfMatch_ = true;
        std::tie(body, response) = attempt();
    }
    // Of two racing conditional writes, some servers (Ceph RGW) answer the loser with 500: the write counts only
    // when the object now holds exactly these bytes, and is otherwise a lost race.
    if (response.status == 500) {
        std::optional<RemoteObject> current;
        try {
            current = get(path);
        } catch (const SyncError&) {
            throw fail(response, body, path);
        }
        if (current && std::equal(current->data.begin(), current->data.end(), data.begin(), data.end()))
            return current->etag;
        throw SyncError::conflict(path);
    }
    switch (response.status) {
        case 200:
        case 201: {
            auto etag = response.header("ETag");
            if (!etag || etag->empty()) throw SyncError::remote(0, noETagMessage);
            return *etag;
        }
        case 409:
        case 412:
            throw SyncError::conflict(path);
        case 404:
            // The version the caller expected is gone.
            if (ifMatch && errorCode(body) == "NoSuchKey") throw SyncError::conflict(path);
            [[fallthrough]];
        default:
            throw fail(response, body, path);
    }
}

bool S3Store::holdsETag(const std::string& path, const std::string& etag) {
    try {
        std::optional<RemoteObject> current = get(path);
        return current && current->etag == etag;
    } catch (const SyncError&) {
        return false;  // the write's own answer stands
    }
}

std::map<std::string, std::string> S3Store::list(const std::string& prefix) {
    std::map<std::string, std::string> result;
    std::optional<std::string> token;
    std::set<std::string> tokensSeen;
    for (int page = 1;; ++page) {
        Query query{{"list-type", "2"}, {"prefix", config_.prefix + prefix}};
        if (token) query.emplace_back("continuation-token", *token);
        auto [body, response] = send("GET", "", query, {}, {});
        if (response.status != 200) throw fail(response, body, prefix);

        S3ListParser::Page listing = S3ListParser::parse(body);
        for (auto& [key, etag] : listing.objects) {
            if (key.compare(0, config_.prefix.size(), config_.prefix) != 0) continue;
            std::string path = key.substr(config_.prefix.size());
            // One level only, like every store: keys below a deeper "/" are not objects of this prefix.
            if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
                path.find('/', prefix.size()) != std::string::npos)
                continue;
            result[std::move(path)] = std::move(etag);
        }

        if (!listing.truncated || !listing.nextToken) return result;
        // A server that hands out a token again, or never stops, would keep the sync waiting for ever.
        if (!tokensSeen.insert(*listing.nextToken).second)
            throw SyncError::remote(200, "the bucket listing repeats a continuation token");
        if (page >= maximumListPages) throw SyncError::remote(200, "the bucket listing has too many pages");
        token = std::move(listing.nextToken);
    }
}

void S3Store::remove(const std::string& path, const std::optional<std::string>& ifMatch) {
    std::map<std::string, std::string> condition;
    if (ifMatch) {
        requireSendableETag(*ifMatch);
        if (auto current = get(path)) {
            if (current->etag != *ifMatch) throw SyncError::conflict(path);
            // The version just checked; a server that honours it refuses the delete if it changed meanwhile.
            condition["If-Match"] = ifMatchValue(current->etag);
        }
    }
    auto [body, response] = send("DELETE", escapedKeyOf(path), {}, condition, {});
    switch (response.status) {
        case 200:
        case 204:
        case 404:
            return;
        case 409:
        case 412:
            throw SyncError::conflict(path);
        default:
            throw fail(response, body, path);
    }
}

void S3Store::verify() {
    auto [body, response] = send("GET", "", {{"list-type", "2"}, {"max-keys", "1"}}, {}, {});
    if (response.status != 200) throw fail(response, body, "the bucket");
}

}  // namespace drovane
