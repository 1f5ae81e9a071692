/*
 * Runs the updater's two GETs over one HTTPClient. Each goes through get, which wraps the caller's
 * sink in a RedirectFilter. An allowed redirect is thrown out of begin() as FollowRedirect before
 * any body reaches the sink, and the loop reissues the request at the new address. The feed body
 * lands in a MemorySink. The archive streams through an ArchiveWriter into a cache file, which
 * download deletes on any failure.
 */
#include "Update/UpdateConnection.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "AppIdentity.h"
#include "Sync/SyncError.h"
#include "URL.h"
#include "Update/UpdateError.h"
#include "Update/UpdateFeed.h"
#include "Update/UpdateFiles.h"
#include "VaultError.h"

namespace drovane {

namespace {

constexpr const char* logCategory = "update";

// Thrown from a sink's begin() to leave a redirect's answer unread; the request goes on at `url`.
struct FollowRedirect {
    std::string url;
};

// Where a redirect answer leads, when that is somewhere the updater may go.
std::optional<std::string> allowedRedirect(const HTTPResponse& response, const std::string& from) {
    const int status = response.status;
    // Only redirect statuses that carry a Location header count; the Location is resolved against
    // the URL that was requested.
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
    auto location = response.header("Location");
    if (!location) return std::nullopt;
    auto target = URL::resolve(from, *location);
    // A target that fails isAllowedDownloadURL gives nullopt, so that redirect answer goes to the
    // sink as the result.
    if (!target || !UpdateFeed::isAllowedDownloadURL(*target)) return std::nullopt;
    return target;
}

// Hands a followable redirect back to the request loop before its body is read; everything else to `inner`.
class RedirectFilter : public HTTPBodySink {
  public:
    RedirectFilter(HTTPBodySink& inner, const std::string& url) : inner_(inner), url_(url) {}
    void begin(const HTTPResponse& response) override {
        if (auto next = allowedRedirect(response, url_)) throw FollowRedirect{*next};
        inner_.begin(response);
    }
    void write(ByteView piece) override { inner_.write(piece); }

  private:
    HTTPBodySink& inner_;
    // Refers to the request's url in get's loop, which outlives this filter.
    const std::string& url_;
};

// Collects a small body in memory, under the HTTP client's cap.
class MemorySink : public HTTPBodySink {
  public:
    Bytes body;
    void begin(const HTTPResponse& response) override {
        status_ = response.status;
        body.clear();
    }
    void write(ByteView piece) override {
        // Checked before appending, so body never exceeds maximumBodySize; status_, saved in
        // begin(), goes into the error.
        if (body.size() + piece.size() > HTTPClient::maximumBodySize)
            throw SyncError::remote(status_, "response too large");
        body.insert(body.end(), piece.begin(), piece.end());
    }

  private:
    int status_ = 0;
};

// Writes the archive to its file, never past `limit` bytes.
class ArchiveWriter : public HTTPBodySink {
  public:
    ArchiveWriter(int fd, int64_t limit, const UpdateConnection::Progress& progress, std::stop_token stop)
        : fd_(fd), limit_(limit), progress_(progress), stop_(std::move(stop)) {}

    void begin(const HTTPResponse& response) override {
        stopIfRequested();
        // expected_ stays -1 unless the whole Content-Length value parses as an integer; "12abc"
        // leaves it at -1.
        expected_ = -1;
        if (auto length = response.header("Content-Length")) {
            int64_t declared = -1;
            auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), declared);
            if (error == std::errc() && end == length->data() + length->size()) expected_ = declared;
        }
        // A declared length above limit_ fails before any byte is written.
        if (expected_ > limit_) throw UpdateError::badSignature();
    }

    void write(ByteView piece) override {
        stopIfRequested();
        // Checked per piece before writing. With limit_ 100 and 90 already received, a 20-byte
        // piece throws, and none of it reaches the file.
        if (received_ + static_cast<int64_t>(piece.size()) > limit_) throw UpdateError::badSignature();
        while (!piece.empty()) {
            ssize_t written = ::write(fd_, piece.data(), piece.size());
            // A write interrupted by a signal is retried. A short write loops on the rest, and a
            // zero return is reported as ENOSPC.
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) throw VaultError::ioFromErrno("write", written < 0 ? errno : ENOSPC);
            piece = piece.subspan(static_cast<size_t>(written));
            received_ += written;
        }
        if (progress_) progress_(received_, expected_);
    }

  private:
    void stopIfRequested() const {
        if (stop_.stop_requested()) throw VaultError::cancelled();
    }

    int fd_;
    int64_t limit_;
    const UpdateConnection::Progress& progress_;
    std::stop_token stop_;
    int64_t received_ = 0;
    int64_t expected_ = -1;
};

std::string userAgent(const AppVersion& current) {
    return std::string(AppIdentity::name) + "/" + current.description();
}

}  // namespace

UpdateConnection::UpdateConnection(HTTPSession::Options network)
    : session_(std::move(network)), client_(session_, logCategory) {}

HTTPResponse UpdateConnection::get(std::string url, const std::vector<std::pair<std::string, std::string>>& headers,
                                   double idleTimeout, double totalTimeout, HTTPBodySink& sink) const {
    // redirects counts the redirects already followed. The first ten are followed; an eleventh,
    // seen while redirects == 10, throws. A fresh request and filter are built each round, because
    // the filter refers to request.url.
    for (int redirects = 0;; ++redirects) {
        HTTPRequest request;
        request.method = "GET";
        request.url = url;
        request.headers = headers;
        request.timeout = idleTimeout;
        request.totalTimeout = totalTimeout;
        RedirectFilter filter(sink, request.url);
        try {
            return client_.send(request, filter);
        } catch (FollowRedirect& redirect) {
            if (redirects == maximumRedirects) throw SyncError::network("too many redirects");
            url = std::move(redirect.url);
        }
    }
}

UpdateConnection::FeedAnswer UpdateConnection::fetchFeed(const AppVersion& current) const {
    MemorySink sink;
    HTTPResponse response =
        get(std::string(UpdateFeed::url), {{"Accept", "application/json"}, {"User-Agent", userAgent(current)}},
            feedTimeoutSeconds, HTTPSession::resourceTimeoutSeconds, sink);
    return {response.status, std::move(sink.body)};
}

std::filesystem::path UpdateConnection::download(const UpdateOffer& offer, const AppVersion& current,
                                                 const std::filesystem::path& cacheFolder, const Progress& progress,
                                                 std::stop_token stop) const {
    if (!UpdateFeed::isAllowedDownloadURL(offer.dmgURL)) throw UpdateError::untrustedURL();
    UpdateFiles::DownloadFile file = UpdateFiles::createDownloadFile(cacheFolder);
    try {
        // The limit is the offered size, clamped again to maxDownloadBytes. The writer outlives
        // the redirect loop, but redirects throw before its begin() runs, so only the final
        // answer's body touches the file.
        ArchiveWriter writer(file.descriptor.get(), std::min(offer.size, UpdateFeed::maxDownloadBytes), progress,
                             std::move(stop));
        get(offer.dmgURL, {{"User-Agent", userAgent(current)}}, downloadIdleSeconds, 0, writer);
        // Close is checked, so an error it reports fails the download too.
        if (!file.descriptor.close()) throw VaultError::ioFromErrno("close");
    } catch (...) {
        // The descriptor is closed before the file is removed. Removal errors are ignored, so the
        // exception that is rethrown is the original one.
        file.descriptor.reset();
        std::error_code ignored;
        std::filesystem::remove(file.path, ignored);
        throw;
    }
    return file.path;
}

}  // namespace drovane
