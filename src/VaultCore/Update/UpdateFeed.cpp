/*
 * Turns the update server's JSON feed into an UpdateOffer. It answers nullopt when a required
 * field is missing or malformed, or when the version is not newer than the running one. parse
 * checks version, url, size, sha256 and signature in turn, then the download address, and only
 * then builds the offer; notes and the publication date are optional.
 */
#include "Update/UpdateFeed.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Unicode.h"

namespace drovane::UpdateFeed {

using nlohmann::json;

namespace {

// Notes are cut to this many grapheme clusters, not bytes.
constexpr size_t maxNotesCharacters = 4000;

const json* member(const json& object, const char* name) {
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> stringMember(const json& object, const char* name) {
    const json* value = member(object, name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

bool isHexDigest(const std::string& text) {
    // Called on the lower-cased digest: 64 hex characters are the 32 bytes of a SHA-256 digest.
    return text.size() == 64 && std::ranges::all_of(text, [](char c) { return hexDigitValue(c) >= 0; });
}

unsigned daysInMonth(int64_t year, unsigned month) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// An internet date-time (RFC 3339): 2025-03-01T12:00:00Z or with an offset such as +02:00, with or without
// fractional seconds.
std::optional<Timestamp> parseInternetDateTime(std::string_view text) {
    size_t position = 0;
    auto number = [&](size_t digits) -> std::optional<unsigned> {
        if (position + digits > text.size()) return std::nullopt;
        unsigned value = 0;
        for (size_t i = 0; i < digits; ++i) {
            char c = text[position + i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        position += digits;
        return value;
    };
    auto literal = [&](char expected) {
        if (position >= text.size() || text[position] != expected) return false;
        ++position;
        return true;
    };

    auto year = number(4);
    if (!year || !literal('-')) return std::nullopt;
    auto month = number(2);
    if (!month || !literal('-')) return std::nullopt;
    auto day = number(2);
    if (!day || !literal('T')) return std::nullopt;
    auto hour = number(2);
    if (!hour || !literal(':')) return std::nullopt;
    auto minute = number(2);
    if (!minute || !literal(':')) return std::nullopt;
    auto second = number(2);
    if (!second) return std::nullopt;
    // The month range is tested before daysInMonth, and || stops at the first failure, so days[]
    // is never indexed with month 0 or 13. Second 60 is refused.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;

    double fraction = 0;
    if (literal('.')) {
        size_t start = position;
        uint64_t digits = 0, scale = 1;
        for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
            // Past the ninth digit, digits are still consumed but no longer added. ".25" gives
            // 25/100 = 0.25.
            if (scale < 1000000000) {  // nanoseconds are as fine as a date gets; later digits change nothing
                digits = digits * 10 + static_cast<uint64_t>(text[position] - '0');
                scale *= 10;
            }
        }
        fraction = static_cast<double>(digits) / static_cast<double>(scale);
        // A dot with no digits after it, as in 12:00:00.Z, is refused.
        if (position == start) return std::nullopt;
    }

    int64_t offsetSeconds = 0;
    if (!literal('Z')) {
        if (position >= text.size() || (text[position] != '+' && text[position] != '-')) return std::nullopt;
        int sign = text[position] == '-' ? -1 : 1;
        ++position;
        auto offsetHours = number(2);
        if (!offsetHours || !literal(':')) return std::nullopt;
        auto offsetMinutes = number(2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        // +02:00 gives 7200, which is subtracted below, so 12:00:00+02:00 is 10:00:00 UTC.
        offsetSeconds = sign * static_cast<int64_t>(*offsetHours * 3600 + *offsetMinutes * 60);
    }
    // Trailing text fails, and only upper-case T and Z are accepted.
    if (position != text.size()) return std::nullopt;

    int64_t seconds = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
    return static_cast<Timestamp>(seconds - offsetSeconds) + fraction;
}

std::optional<Timestamp> parsePublished(const json& object) {
    auto text = stringMember(object, "published");
    if (!text) return std::nullopt;
    return parseInternetDateTime(*text);
}

bool isLocalTestHost(const URL& url) { return url.host == "localhost" || url.host == "127.0.0.1"; }

}  // namespace

bool isAllowedDownloadURL(const URL& url) { return url.scheme == "https" && url.host == allowedHost && !url.port; }

bool isAllowedDownloadURL(std::string_view text) {
    auto parsed = URL::parse(text);
    return parsed && isAllowedDownloadURL(*parsed);
}

std::optional<UpdateOffer> parse(ByteView body, const AppVersion& current, bool allowLocal) {
    // With exceptions off, nlohmann answers a discarded value for bad JSON, and that value is not
    // an object.
    json feed = json::parse(body.begin(), body.end(), nullptr, false);
    if (!feed.is_object()) return std::nullopt;

    auto versionText = stringMember(feed, "version");
    if (!versionText) return std::nullopt;
    auto version = AppVersion::parse(*versionText);
    // Only a strictly newer version makes an offer; an equal one, such as 1.2 against current
    // 1.2.0, gives nullopt.
    if (!version || !(current < *version)) return std::nullopt;

    auto urlText = stringMember(feed, "url");
    if (!urlText) return std::nullopt;
    auto url = URL::parse(*urlText);
    if (!url) return std::nullopt;

    const json* size = member(feed, "size");
    if (!size || !size->is_number_integer()) return std::nullopt;
    // Non-negative JSON integers arrive unsigned, negative ones signed.
    int64_t sizeValue = size->is_number_unsigned()
                            ? static_cast<int64_t>(std::min<uint64_t>(size->get<uint64_t>(), INT64_MAX))
                            : size->get<int64_t>();
    // Huge unsigned sizes are clamped to INT64_MAX above, so they fail here instead of wrapping; 0
    // and negatives fail too.
    if (sizeValue < 1 || sizeValue > maxDownloadBytes) return std::nullopt;

    auto digest = stringMember(feed, "sha256");
    if (!digest) return std::nullopt;
    *digest = Unicode::asciiLowercased(*digest);
    // Upper-case hex is accepted through the lower-casing above, and the stored digest is lower
    // case.
    if (!isHexDigest(*digest)) return std::nullopt;

    auto signature = stringMember(feed, "signature");
    if (!signature) return std::nullopt;
    auto signatureBytes = base64Decode(*signature);
    // The signature is kept as its base64 text, but it must decode to exactly 64 bytes.
    if (!signatureBytes || signatureBytes->size() != 64) return std::nullopt;

    if (!(allowLocal && isLocalTestHost(*url))) {
        if (!isAllowedDownloadURL(*url)) return std::nullopt;
        // Archives are published under a name that carries their version.
        if (url->path != "/download/Drovane-" + version->description() + ".tar.xz") return std::nullopt;
    }

    UpdateOffer offer;
    offer.version = *version;
    // A missing or non-string notes member becomes empty notes.
    offer.notes = Unicode::graphemePrefix(stringMember(feed, "notes").value_or(""), maxNotesCharacters);
    // The url as the feed wrote it, not the parsed form; download checks it again before
    // requesting anything.
    offer.dmgURL = *urlText;
    offer.size = sizeValue;
    offer.sha256 = *digest;
    offer.signature = *signature;
    // An absent or malformed date leaves published empty without refusing the offer.
    offer.published = parsePublished(feed);
    return offer;
}

}  // namespace drovane::UpdateFeed
