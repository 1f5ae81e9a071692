#pragma once
// The updater's two requests to the update server: the feed and the archive download. Blocking: run them on a
// background thread. Both speak through the core's HTTP client on a session of the updater's own, and both follow
// a redirect only to an address UpdateFeed::isAllowedDownloadURL accepts (https, the update server's host, no
// explicit port); a redirect elsewhere is not followed and its answer is the result. Thread-safe: any number of
// requests may run at once.
//
//     UpdateConnection server;
//     auto answer = server.fetchFeed(currentVersion);          // status 200: UpdateFeed::parse(answer.body, ...)
//     auto file = server.download(*offer, currentVersion, AppIdentity::cachesDirectory(), progress, stop);

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>

#include "Bytes.h"
#include "Sync/HTTPClient.h"
#include "Update/AppVersion.h"
#include "Update/UpdateOffer.h"

namespace drovane {

class UpdateConnection {
  public:
    // Seconds the feed request may wait for data (and for connecting).
    static constexpr double feedTimeoutSeconds = 20;
    // Seconds a download may wait for data (and for connecting); the whole download has no time limit.
    static constexpr double downloadIdleSeconds = 60;
    // Redirects followed for one request before it fails.
    static constexpr int maximumRedirects = 10;

    // `network` stays empty in the program; tests point the session at a local server with a certificate of theirs.
    explicit UpdateConnection(HTTPSession::Options network = {});
    UpdateConnection(const UpdateConnection&) = delete;
    UpdateConnection& operator=(const UpdateConnection&) = delete;

    struct FeedAnswer {
        int status = 0;
        Bytes body;
    };
    // GET UpdateFeed::url with "Accept: application/json" and "User-Agent: Drovane/<current>". Any status is an
    // answer. Throws SyncError::network for transport failures and for more than maximumRedirects redirects, and
    // SyncError::remote(status, "response too large") for a body over HTTPClient::maximumBodySize.
    FeedAnswer fetchFeed(const AppVersion& current) const;

    // Called after each piece of the download with the bytes received so far and the length the server declared
    // (-1 when it declared none).
    using Progress = std::function<void(int64_t received, int64_t expected)>;

    // Downloads the offer's archive into a new private file in `cacheFolder` (UpdateFiles::createDownloadFile) and
    // answers its path. The answer's body is written whatever its status (an error page then fails verification).
    // The download stops as soon as the declared length or the bytes received exceed offer.size (itself never above
    // UpdateFeed::maxDownloadBytes), so a server cannot fill the disk. On any failure the file is deleted and the
    // error thrown: UpdateError::untrustedURL for an offer not on the update server (nothing is requested),
    // UpdateError::badSignature for a body larger than offered, VaultError::cancelled once `stop` is requested,
    // VaultError::io for a file that cannot be written, SyncError::network for transport failures.
    std::filesystem::path download(const UpdateOffer& offer, const AppVersion& current,
                                   const std::filesystem::path& cacheFolder, const Progress& progress,
                                   std::stop_token stop) const;

  private:
    // GET `url` with `headers`, following allowed redirects; the final answer's body goes to `sink`.
    HTTPResponse get(std::string url, const std::vector<std::pair<std::string, std::string>>& headers,
                     double idleTimeout, double totalTimeout, HTTPBodySink& sink) const;

    HTTPSession session_;
    HTTPClient client_;
};

}  // namespace drovane
