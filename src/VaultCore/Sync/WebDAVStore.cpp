#include "Sync/WebDAVStore.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "Crypto/WipingAllocator.h"
#include "Sync/DAVMultistatus.h"
#include "Sync/SyncError.h"
#include "URL.h"

namespace drovane {

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr double requestTimeoutSeconds = 30;
// How long a 412 may wait for a weak tag of the caller's version to turn strong, and how often it looks.
constexpr auto weakTagPatience = std::chrono::milliseconds(3000);
constexpr auto weakTagPoll = std::chrono::milliseconds(150);

constexpr auto lockPoll = std::chrono::milliseconds(20);

const std::string lockTimeoutHeader = "Second-" + std::to_string(WebDAVStore::lockTimeout.count());

const std::string lockBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:lockinfo xmlns:d=\"DAV:\"><d:lockscope><d:exclusive/>"
    "</d:lockscope><d:locktype><d:write/></d:locktype><d:owner>Drovane</d:owner></d:lockinfo>";

const std::string listingBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:resourcetype/>"
    "</d:prop></d:propfind>";

bool isWeak(const std::string& etag) { return etag.rfind("W/", 0) == 0; }

// The tag without the weak-validator marker: what the server calls it once the moment after a write has passed.
std::string strongForm(const std::string& etag) { return isWeak(etag) ? etag.substr(2) : etag; }

std::optional<std::string> nonEmptyETag(const HTTPResponse& response) {
    auto etag = response.header("ETag");
    if (!etag || etag->empty()) return std::nullopt;
    return etag;
}

// The last path component of an href (an absolute path or a full address), decoded; nullopt when unusable.
std::optional<std::string> listedName(std::string_view href) {
    if (size_t scheme = href.find("://"); scheme != std::string_view::npos) {
        size_t slash = href.find('/', scheme + 3);
        href = slash == std::string_view::npos ? std::string_view() : href.substr(slash);
    }
    href = href.substr(0, href.find_first_of("?#"));
    while (!href.empty() && href.back() == '/') href.remove_suffix(1);
    auto name = strictPercentDecodeUTF8(href.substr(href.rfind('/') + 1));
    // A decoded "/" would name an object deeper down, not one directly below the prefix.
    if (!name || name->empty() || name->find('/') != std::string::npos || name->find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

// "Basic " and the Base64 of "user:password", made without a copy of the credentials that is not wiped: the
// joined text lives in wiping memory and the header is encoded straight into a string of its final size, which the
// caller wipes.
std::string basicAuthorization(const std::string& username, const std::string& password) {
    WipingString credentials;
    credentials.reserve(username.size() + 1 + password.size());
    credentials.append(username).append(":").append(password);
    constexpr std::string_view scheme = "Basic ";
    const size_t encodedSize = sodium_base64_encoded_len(credentials.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string header(scheme.size() + encodedSize - 1, '\0');  // the string's own terminator takes the encoder's
    std::copy(scheme.begin(), scheme.end(), header.begin());
    sodium_bin2base64(header.data() + scheme.size(), encodedSize,
                      reinterpret_cast<const unsigned char*>(credentials.data()), credentials.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    sodium_memzero(credentials.data(), credentials.size());  // a short text lies in the string object itself
    return header;
}

// Clears the calling thread's stack below the caller's frame. A thread that ends leaves its stack to the C library,
// which keeps it for the next thread as it stands: pieces of the requests it sent, credentials included, with it.
[[gnu::noinline]] void clearStack() {
    unsigned char area[256 * 1024];
    sodium_memzero(area, sizeof area);
}

}  // namespace

WebDAVStore::WebDAVStore(std::string baseURL, std::string username, std::string password, HTTPSession& session)
    : baseURL_(std::move(baseURL)),
      username_(std::move(username)),
      password_(std::move(password)),
      http_(session, "webdav") {
    HTTPClient::requireSecure(baseURL_);
}

WebDAVStore::~WebDAVStore() { wipe(password_); }

std::string WebDAVStore::displayName() const {
    auto url = URL::parse(baseURL_);
    return "WebDAV " + (url && !url->host.empty() ? url->host : baseURL_);
}

std::string WebDAVStore::address(const std::string& path) const {
    std::string base = baseURL_;
    if (!base.empty() && base.back() == '/') base.pop_back();
    std::string url = base + "/" + HTTPClient::encodeStorePath(path);
    if (!path.empty() && path.back() == '/' && url.back() != '/') url += '/';
    return url;
}

WebDAVStore::Answer WebDAVStore::send(const std::string& method, const std::string& path, Bytes body,
                                      Headers headers) const {
    HTTPRequest request;
    request.method = method;
    request.url = address(path);
    request.timeout = requestTimeoutSeconds;
    request.body = std::move(body);
    request.headers.reserve(2 + headers.size());
    // Sent with every request: the server is never asked to challenge first.
    request.headers.emplace_back("Authorization", basicAuthorization(username_, password_));
    request.headers.emplace_back("User-Agent", "Drovane");
    for (auto& header : headers) request.headers.push_back(std::move(header));

    struct WipeCredentials {
        HTTPRequest& request;
        ~WipeCredentials() { wipe(request.headers.front().second); }
    } wipeCredentials{request};
    auto [responseBody, response] = http_.send(request);
    return {std::move(responseBody), std::move(response)};
}

SyncError WebDAVStore::fail(int status, const std::string& path) const {
    if (status == 401 || status == 403) return SyncError::unauthorized();
    if (status == 423) return SyncError::busy(path);  // another client's write lock
    if (status == 404) return SyncError::notFound(path);
    return SyncError::remote(status, "unexpected response for " + (path.empty() ? std::string("the folder") : path));
}

std::optional<RemoteObject> WebDAVStore::get(const std::string& path) {
    Answer answer = send("GET", path);
    const int status = answer.response.status;
    if (status == 404) return std::nullopt;
    if (status != 200) throw fail(status, path);
    auto etag = nonEmptyETag(answer.response);
    if (!etag) throw SyncError::remote(0, noETagsMessage);
    return RemoteObject{std::move(answer.body), strongForm(*etag)};
}

bool WebDAVStore::offersLocks() const {
    std::call_once(askedForLocks_, [&] {
        Answer answer = send("OPTIONS", "");
        auto dav = answer.response.header("DAV");
        if (answer.response.status < 200 || answer.response.status >= 300 || !dav) return;
        // A comma-separated list of compliance classes, such as "1,2" or "1, 2, access-control".
        size_t start = 0;
        while (start <= dav->size()) {
            size_t end = dav->find(',', start);
            if (end == std::string::npos) end = dav->size();
            std::string_view item = std::string_view(*dav).substr(start, end - start);
            while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
            while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
            if (item == "2") offersLocks_ = true;
            start = end + 1;
        }
    });
    return offersLocks_;
}

std::string WebDAVStore::lock(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + lockPatience;
    bool madeParents = false;
    for (;;) {
        Answer answer = send("LOCK", path, toBytes(lockBody),
                             {{"Content-Type", "application/xml"}, {"Depth", "0"}, {"Timeout", lockTimeoutHeader}});
        const int status = answer.response.status;
        if (status == 200 || status == 201) {
            std::string token = answer.response.header("Lock-Token").value_or("");
            if (token.size() > 2 && token.front() == '<' && token.back() == '>')
                token = token.substr(1, token.size() - 2);
            if (token.empty()) throw SyncError::remote(status, "the server granted a lock without a token");
            return token;
        }
        if (status == 409 && !madeParents) {  // the parent collection is missing
            makeParents(path);
            madeParents = true;
            continue;
        }
        if (status != 423) throw fail(status, path);
        // Another client holds the lock for the moment of its own write, or died holding it and its lock runs out
        // within lockTimeout. Neither is a conflict: the round ends and the next one tries again.
        if (std::chrono::steady_clock::now() + lockPoll > deadline) throw SyncError::busy(path);
        std::this_thread::sleep_for(lockPoll);
    }
}

void WebDAVStore::unlock(const std::string& path, const std::string& token) const {
    try {
        send("UNLOCK", path, {}, {{"Lock-Token", "<" + token + ">"}});
    } catch (const SyncError&) {
        // The lock expires by itself after its timeout.
    }
}

void WebDAVStore::refresh(const std::string& path, const std::string& token) const {
    try {
        send("LOCK", path, {}, {{"If", "(<" + token + ">)"}, {"Timeout", lockTimeoutHeader}});
    } catch (...) {
        // The request under the lock then fails its lock condition and the round looks again.
    }
}

template <class Write>
auto WebDAVStore::underLock(const std::string& path, Write&& write) {
    if (!offersLocks()) return write(std::string());
    const std::string token = lock(path);
    // Refreshes the short lock while the request runs; when the request is done, stops and unlocks.
    struct Hold {
        const WebDAVStore& store;
        const std::string& path;
        const std::string& token;
        std::mutex mutex;
        std::condition_variable over;
        bool done = false;
        std::thread refresher{[this] {
            std::unique_lock guard(mutex);
            while (!over.wait_for(guard, lockRefreshInterval, [&] { return done; })) {
                guard.unlock();
                store.refresh(path, token);
                guard.lock();
            }
            clearStack();
        }};
        ~Hold() {
            {
                std::lock_guard guard(mutex);
                done = true;
            }
            over.notify_one();
            refresher.join();
            store.unlock(path, token);
        }
    } hold{*this, path, token};
    // Tagged with the resource: an untagged list would also be checked against the parent collection on DELETE.
    return write("<" + address(path) + "> (<" + token + ">)");
}

ProbeResult WebDAVStore::probeConditionalWrites() {
    ProbeResult result = defaultProbe();
    if (result.kind == ProbeResult::Kind::enforced && !offersLocks())
        return ProbeResult::notEnforced(noWriteLocksReason);
    return result;
}

std::string WebDAVStore::put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) {
    return underLock(path, [&](const std::string& lockCondition) { return write(path, data, ifMatch, lockCondition); });
}

std::string WebDAVStore::write(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch,
                               const std::string& lockCondition) {
    auto attempt = [&] {
        Headers headers{{"Content-Type", "application/octet-stream"}};
        if (ifMatch)
            headers.emplace_back("If-Match", *ifMatch);
        else
            headers.emplace_back("If-None-Match", "*");
        if (!lockCondition.empty()) headers.emplace_back("If", lockCondition);
        return send("PUT", path, Bytes(data.begin(), data.end()), std::move(headers));
    };

    Answer answer = attempt();
    bool madeParents = false;
    if (answer.response.status == 409) {  // the parent collection is missing
        makeParents(path);
        madeParents = true;
        answer = attempt();
    }
    if (answer.response.status == 412 && ifMatch && settle(path, *ifMatch) == Holding::theVersion) answer = attempt();

    const int status = answer.response.status;
    if (status == 200 || status == 201 || status == 204) {
        if (auto etag = nonEmptyETag(answer.response)) return strongForm(*etag);
        // The answer carries no tag: read the object back. Its tag names our write only if it still holds our
        // bytes; otherwise another device wrote in between and the round must look again.
        Answer readBack = send("GET", path);
        auto etag = nonEmptyETag(readBack.response);
        if (readBack.response.status == 200 && etag) {
            if (!std::equal(readBack.body.begin(), readBack.body.end(), data.begin(), data.end()))
                throw SyncError::conflict(path);
            return strongForm(*etag);
        }
        if (readBack.response.status == 404) throw SyncError::conflict(path);
        throw SyncError::remote(0, noETagsMessage);
    }
    if (status == 412) throw SyncError::conflict(path);
    if (status == 404 && ifMatch) throw SyncError::conflict(path);  // the expected version is gone
    if (status == 409 && madeParents) throw SyncError::conflict(path);
    throw fail(status, path);
}

void WebDAVStore::makeParents(const std::string& path) const {
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (!folders.empty()) folders.pop_back();  // the file's own name
    std::string folder;
    for (const std::string& name : folders) {
        folder += name + "/";
        const int status = send("MKCOL", folder).response.status;
        if (status != 201 && status != 405) throw fail(status, folder);  // 405: it is already there
    }
}

WebDAVStore::Holding WebDAVStore::settle(const std::string& path, const std::string& ifMatch) const {
    const auto deadline = std::chrono::steady_clock::now() + weakTagPatience;
    for (;;) {
        Answer answer = send("HEAD", path);
        const int status = answer.response.status;
        if (status == 404) return Holding::missing;
        if (status != 200) throw fail(status, path);
        auto etag = nonEmptyETag(answer.response);
        if (!etag || strongForm(*etag) != ifMatch) return Holding::another;
        if (!isWeak(*etag)) return Holding::theVersion;
        if (std::chrono::steady_clock::now() + weakTagPoll > deadline) return Holding::another;
        std::this_thread::sleep_for(weakTagPoll);
    }
}

std::map<std::string, std::string> WebDAVStore::list(const std::string& prefix) {
    Answer answer =
        send("PROPFIND", prefix, toBytes(listingBody), {{"Depth", "1"}, {"Content-Type", "application/xml"}});
    const int status = answer.response.status;
    if (status == 404) return {};
    if (status != 207) throw fail(status, prefix);

    std::map<std::string, std::string> listing;
    for (const DAVMultistatus::Entry& entry : DAVMultistatus::parse(answer.body)) {
        if (entry.isCollection) continue;  // the listed folder itself and any subfolder: one level only
        auto name = listedName(entry.href);
        if (!name) continue;
        if (!entry.etag || entry.etag->empty()) {
            // Another client is writing this object: a path locked for a new object is listed before it exists, and
            // one being written may be listed without its tag. Its headers tell the tag once the write is done;
            // until then it is left to the next round, whose compare-and-swap writes cannot pass over it. Whether
            // the server gives tags at all is for the probe to say, not for one object caught mid-write.
            Answer head = send("HEAD", prefix + *name);
            const int headStatus = head.response.status;
            if (headStatus == 401 || headStatus == 403) throw fail(headStatus, prefix + *name);
            if (auto etag = nonEmptyETag(head.response); headStatus == 200 && etag)
                listing[prefix + *name] = strongForm(*etag);
            continue;
        }
        listing[prefix + *name] = strongForm(*entry.etag);
    }
    return listing;
}

void WebDAVStore::remove(const std::string& path, const std::optional<std::string>& ifMatch) {
    if (!ifMatch) return erase(path, ifMatch, "");
    underLock(path, [&](const std::string& lockCondition) { erase(path, ifMatch, lockCondition); });
}

void WebDAVStore::erase(const std::string& path, const std::optional<std::string>& ifMatch,
                        const std::string& lockCondition) {
    Headers headers;
    if (ifMatch) headers.emplace_back("If-Match", *ifMatch);
    if (!lockCondition.empty()) headers.emplace_back("If", lockCondition);
    auto attempt = [&] { return send("DELETE", path, {}, headers).response.status; };
    auto removed = [](int status) { return status == 200 || status == 202 || status == 204 || status == 404; };

    int status = attempt();
    if (status == 412 && ifMatch) {
        switch (settle(path, *ifMatch)) {
            case Holding::missing:
                return;  // a missing object counts as removed
            case Holding::another:
                throw SyncError::conflict(path);
            case Holding::theVersion:
                status = attempt();
                break;
        }
    }
    if (removed(status)) return;
    if (status == 412) throw SyncError::conflict(path);
    throw fail(status, path);
}

void WebDAVStore::verify() {
    const int status = send("PROPFIND", "", {}, {{"Depth", "0"}}).response.status;
    if (status == 200 || status == 207) return;
    if (status != 404) throw fail(status, "");
    const int created = send("MKCOL", "").response.status;
    if (created != 201) throw fail(created, "");
}

}  // namespace drovane
