#pragma once
// Where the update feed is, what a feed answer must hold to become an offer, and where a download may come from.
// Pure functions; callable from any thread. Nothing here throws: anything malformed, incomplete, not newer or
// not from our server gives no offer (or false).

#include <cstdint>
#include <optional>
#include <string_view>

#include "Bytes.h"
#include "URL.h"
#include "Update/AppVersion.h"
#include "Update/UpdateOffer.h"

namespace drovane::UpdateFeed {

// The update server's host name, lower case.
inline constexpr std::string_view allowedHost = "updates.qorvanti.com";
// The feed endpoint: answers a JSON offer, or 404 when there is nothing newer.
inline constexpr std::string_view url = "https://updates.qorvanti.com/api/update";
// The largest archive the updater downloads (250 MiB).
inline constexpr int64_t maxDownloadBytes = 262144000;

// True only for https on allowedHost (compared in lower case) with no explicit port, not even 443.
// The updater applies it to the offer's URL and to every redirect.
bool isAllowedDownloadURL(const URL& url);
// The same for a URL text; false when it does not parse.
bool isAllowedDownloadURL(std::string_view url);

// Turns the feed's response body into an offer, or nullopt. Requires a JSON object with "version" (newer than
// `current`), "url" (allowed, with the path "/download/Drovane-<version>.tar.xz"), "size" (an integer from 1 to
// maxDownloadBytes), "sha256" (64 hexadecimal digits, either case) and "signature" (strict Base64 of 64 bytes);
// "notes" and "published" are optional and never reject the offer. `allowLocal` admits any URL on the hosts
// "localhost" and "127.0.0.1", for test servers.
std::optional<UpdateOffer> parse(ByteView body, const AppVersion& current, bool allowLocal);

}  // namespace drovane::UpdateFeed
