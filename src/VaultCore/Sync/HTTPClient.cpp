#include "Sync/HTTPClient.h"

#include <curl/curl.h>
#include <malloc.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Crypto/WipingAllocator.h"
#include "CurlMemory.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "URL.h"
#include "Unicode.h"

namespace drovane {

namespace {

constexpr const char* tooLargeMessage = "response too large";

}  // namespace

// One curl share handle (connections, DNS cache, TLS sessions) with the locks curl asks for.
struct HTTPSession::Shared {
    CURLSH* handle = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<Shared*>(self)->locks.at(data).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) { static_cast<Shared*>(self)->locks.at(data).unlock(); }
};

HTTPSession::HTTPSession(Options options) : options_(std::move(options)), shared_(std::make_unique<Shared>()) {
    CurlMemory::useWipingAllocator();
    shared_->handle = curl_share_init();
    if (!shared_->handle) return;  // each request then runs on its own connection
    curl_share_setopt(shared_->handle, CURLSHOPT_LOCKFUNC, &Shared::lock);
    curl_share_setopt(shared_->handle, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    curl_share_setopt(shared_->handle, CURLSHOPT_USERDATA, shared_.get());
    curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
}

HTTPSession::~HTTPSession() {
    if (shared_->handle) curl_share_cleanup(shared_->handle);
}

HTTPSession& SyncNetwork::session() {
    // Never destroyed: stores may still send from other threads while the process ends.
    static HTTPSession* const shared = new HTTPSession();
    return *shared;
}

std::optional<std::string> HTTPResponse::header(std::string_view name) const {
    const std::string wanted = Unicode::asciiLowercased(name);
    for (const auto& [key, value] : headers)
        if (Unicode::asciiLowercased(key) == wanted) return std::string(Unicode::asciiTrimmed(value));
    return std::nullopt;
}

void SyncLog::write(Level level, std::string_view category, std::string_view message) {
    // Informational lines only on request, like a system log's info level that is not kept by default.
    static const bool verbose = std::getenv("DROVANE_LOG_VERBOSE") != nullptr;
    if (level == Level::info && !verbose) return;
    std::string line = "drovane[" + std::string(category) + "] " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

HTTPClient::HTTPClient(HTTPSession& session, std::string category)
    : session_(&session), category_(std::move(category)) {}

namespace {

// A transport failure as a person reads it: curl's short text for the failure, then, on a second line, what its
// error buffer adds (which host and port), without the time it took and without repeating the short text.
std::string transportFailure(CURLcode code, std::string_view detail) {
    const std::string summary = curl_easy_strerror(code);
    std::string extra(Unicode::asciiTrimmed(detail));
    const std::string repeated = ": " + summary;
    if (extra.size() >= repeated.size() &&
        extra.compare(extra.size() - repeated.size(), repeated.size(), repeated) == 0)
        extra.resize(extra.size() - repeated.size());
    if (const size_t after = extra.find(" after "); after != std::string::npos) {
        const size_t unit = extra.find(" ms", after);
        const bool digits = unit != std::string::npos && unit > after + 7 &&
                            std::all_of(extra.begin() + long(after + 7), extra.begin() + long(unit), ::isdigit);
        if (digits) extra.erase(after, unit + 3 - after);
    }
    extra = std::string(Unicode::asciiTrimmed(extra));
    if (extra.empty() || extra == summary) return summary;
    return summary + "\n" + extra;
}

// The state of one transfer, seen by curl's callbacks.
struct Transfer {
    CURL* curl = nullptr;
    const Bytes* upload = nullptr;
    size_t uploaded = 0;
    Bytes body;
    HTTPResponse response;
    bool tooLarge = false;
    bool expectsBody = true;       // false for HEAD, whose declared length describes a body that never comes
    HTTPBodySink* sink = nullptr;  // takes the body instead of `body`, with no cap of ours
    std::exception_ptr sinkError;  // what the sink threw; curl's callbacks must not let it through

    static size_t readBody(char* buffer, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = std::min(size * count, t->upload->size() - t->uploaded);
        std::memcpy(buffer, t->upload->data() + t->uploaded, n);
        t->uploaded += n;
        return n;
    }

    static size_t onHeader(char* buffer, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        std::string_view line(buffer, n);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line: an interim 1xx answer or the final one; keep only the final one's headers.
            t->response.headers.clear();
            return n;
        }
        if (Unicode::asciiTrimmed(line).empty()) {
            long status = 0;
            curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200 || status == 0) return t->finishHead(n);
            return n;
        }
        size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            t->response.headers.emplace_back(std::string(Unicode::asciiTrimmed(line.substr(0, colon))),
                                             std::string(Unicode::asciiTrimmed(line.substr(colon + 1))));
        return n;
    }

    // The head of the final answer is in: refuse a declared length over the cap before any body is read. A HEAD
    // answer declares the length of a body that never comes, so any length is fine there.
    size_t finishHead(size_t n) {
        if (sink) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            response.status = static_cast<int>(status);
            return passToSink([&] { sink->begin(response); }) ? n : 0;
        }
        if (!expectsBody) return n;
        curl_off_t declared = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        if (declared > static_cast<curl_off_t>(HTTPClient::maximumBodySize)) {
            tooLarge = true;
            return 0;  // aborts the transfer
        }
        if (declared > 0) body.reserve(static_cast<size_t>(declared));
        return n;
    }

    static size_t onBody(char* buffer, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        if (t->sink) {
            auto piece = ByteView(reinterpret_cast<const uint8_t*>(buffer), n);
            return t->passToSink([&] { t->sink->write(piece); }) ? n : 0;
        }
        if (t->body.size() + n > HTTPClient::maximumBodySize) {
            t->tooLarge = true;
            return 0;
        }
        t->body.insert(t->body.end(), buffer, buffer + n);
        return n;
    }

    // Runs a call of the sink; false (and the exception kept) when it threw.
    template <typename Call>
    bool passToSink(Call call) {
        try {
            call();
            return true;
        } catch (...) {
            sinkError = std::current_exception();
            return false;
        }
    }
};

struct CurlHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    ~CurlHandle() {
        // Header lines may carry credentials (Authorization): wipe curl's copies before they are freed.
        for (curl_slist* node = headers; node; node = node->next) sodium_memzero(node->data, std::strlen(node->data));
        curl_slist_free_all(headers);
        curl_slist_free_all(connectTo);
        if (curl) curl_easy_cleanup(curl);
    }
    void addHeader(const char* line) { append(headers, line); }
    void addConnectTo(const std::string& entry) { append(connectTo, entry.c_str()); }

  private:
    static void append(curl_slist*& list, const char* entry) {
        if (curl_slist* longer = curl_slist_append(list, entry)) list = longer;
    }
};

// "METHOD /decoded/path": no query, headers or body, so nothing secret reaches the log.
std::string logLabel(const HTTPRequest& request) {
    std::string method = request.method.empty() ? "?" : request.method;
    auto url = URL::parse(request.url);
    return method + " " + (url ? percentDecode(url->path) : std::string("?"));
}

bool hasHeader(const HTTPRequest& request, std::string_view name) {
    const std::string wanted = Unicode::asciiLowercased(name);
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& header) { return Unicode::asciiLowercased(header.first) == wanted; });
}

// Runs one request on `session`; the body goes where `transfer` says. Throws as HTTPClient::send says.
HTTPResponse perform(const HTTPSession& session, const std::string& category, const HTTPRequest& request,
                     Transfer& transfer) {
    const std::string label = logLabel(request);
    auto networkError = [&](const std::string& description) {
        SyncLog::write(SyncLog::Level::error, category, label + " \u2192 network error " + description);
        return SyncError::network(description);
    };

    CurlHandle handle;
    if (!handle.curl) throw networkError("could not start a request");
    CURL* curl = handle.curl;
    transfer.curl = curl;
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    if (session.shared().handle) curl_easy_setopt(curl, CURLOPT_SHARE, session.shared().handle);
    if (!session.options().caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, session.options().caFile.c_str());
    for (const std::string& entry : session.options().connectTo) handle.addConnectTo(entry);
    if (handle.connectTo) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, handle.connectTo);
    // An idle limit for each request, an overall limit for the whole transfer.
    const long idle = std::max(1L, static_cast<long>(request.timeout));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, idle);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idle);
    if (request.totalTimeout > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(request.totalTimeout * 1000)));

    if (request.method == "HEAD") {
        transfer.expectsBody = false;
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!request.body.empty() || request.method == "PUT" || request.method == "POST") {
        transfer.upload = &request.body;
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Transfer::readBody);
        curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }

    // Each line is made in wiping memory of its final size: a value may be a credential.
    for (const auto& [name, value] : request.headers) {
        WipingString line;
        line.reserve(name.size() + 2 + value.size());
        line.append(name);
        if (value.empty()) {
            line.push_back(';');
        } else {
            line.append(": ");
            line.append(value);
        }
        handle.addHeader(line.c_str());
        sodium_memzero(line.data(), line.size());  // a short line lies in the string object itself
    }
    // Headers curl would add by itself; the caller sends exactly what it built.
    for (const char* own : {"Accept:", "Expect:", "Content-Type:", "Transfer-Encoding:"})
        if (!hasHeader(request, std::string_view(own, std::strlen(own) - 1))) handle.addHeader(own);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers);

    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.sinkError) std::rethrow_exception(transfer.sinkError);
    if (transfer.tooLarge) throw SyncError::remote(static_cast<int>(status), tooLargeMessage);
    if (code != CURLE_OK) {
        // The peer answered, but not in HTTP (no status line: curl reports a refused HTTP/0.9 or a weird reply).
        char* peer = nullptr;
        curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &peer);
        if ((code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY) && status == 0 && peer && *peer)
            throw SyncError::network("not an HTTP response");
        throw networkError(transportFailure(code, errorText));
    }
    if (status < 100 || status > 999) throw SyncError::network("not an HTTP response");

    transfer.response.status = static_cast<int>(status);
    SyncLog::write(status < 400 ? SyncLog::Level::info : SyncLog::Level::error, category,
                   label + " \u2192 " + std::to_string(status));
    return std::move(transfer.response);
}

}  // namespace

std::pair<Bytes, HTTPResponse> HTTPClient::send(const HTTPRequest& request) const {
    Transfer transfer;
    HTTPResponse response = perform(*session_, category_, request, transfer);
    return {std::move(transfer.body), std::move(response)};
}

HTTPResponse HTTPClient::send(const HTTPRequest& request, HTTPBodySink& sink) const {
    Transfer transfer;
    transfer.sink = &sink;
    return perform(*session_, category_, request, transfer);
}

namespace {

// The non-empty pieces, percent-encoded for a URL path and joined by "/".
std::string encodedPieces(const std::vector<std::string_view>& pieces) {
    std::string out;
    for (std::string_view piece : pieces) {
        if (piece.empty()) continue;
        if (!out.empty()) out += '/';
        out += percentEncode(piece, "!$&'()*+,=:@");
    }
    return out;
}

}  // namespace

std::string HTTPClient::encodePath(std::string_view path) { return encodedPieces(RemotePaths::pieces(path)); }

std::string HTTPClient::encodeStorePath(std::string_view path) {
    const std::vector<std::string_view> pieces = RemotePaths::pieces(path);
    for (std::string_view piece : pieces)
        if (RemotePaths::isDotPiece(piece) || piece.find('\0') != std::string_view::npos ||
            piece.find('\\') != std::string_view::npos)
            throw SyncError::remote(0, std::string(path) + " is not a valid store path");
    return encodedPieces(pieces);
}

void HTTPClient::requireSecure(std::string_view text) {
    auto url = URL::parse(text);
    if (!url || url->scheme.empty() || url->host.empty()) throw SyncError::remote(0, "The address is not a valid URL.");
    if (url->scheme == "https") return;
    const std::string& host = url->host;  // lower case, IPv6 without brackets
    if (url->scheme == "http" && (host == "localhost" || host == "127.0.0.1" || host == "::1")) return;
    throw SyncError::remote(0, "The address must start with https:// (plain http is only accepted for localhost).");
}

}  // namespace drovane
