/*
 * Tests UpdateFeed::parse, which turns a JSON feed body into an UpdateOffer. It does so only when
 * the feed is well formed, names a version newer than the current one and points at an allowed
 * download URL. validFeed builds one feed that passes, and with and without derive each other case
 * by changing or deleting a single member, so each rejection traces to one rule. The last test
 * checks isAllowedDownloadURL on its own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Update/UpdateFeed.h"

using namespace drovane;
using nlohmann::json;

namespace {

// 64 lowercase hex digits, the length of a SHA-256 digest written in hex.
const std::string digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Base64 of 64 bytes, the only signature length the cases below accept.
const std::string signature64 = base64Encode(Bytes(64, 0x5A));

json validFeed() {
    return json{{"version", "2.0"},
                {"url", "https://updates.qorvanti.com/download/Drovane-2.0.tar.xz"},
                {"size", 1000},
                {"sha256", digest},
                {"signature", signature64},
                {"notes", "Faster sync."},
                {"published", "2025-03-01T12:00:00Z"}};
}

// Serializes the feed and parses it against `current`; allowLocal admits local test servers.
std::optional<UpdateOffer> parse(const json& feed, const char* current = "1.5", bool allowLocal = false) {
    std::string body = feed.dump();
    return UpdateFeed::parse(asBytes(body), *AppVersion::parse(current), allowLocal);
}

std::optional<UpdateOffer> parseText(std::string_view body) {
    return UpdateFeed::parse(asBytes(body), *AppVersion::parse("1.0"), false);
}

// Copies validFeed and replaces or adds one member, so a case differs from a passing feed only
// there.
json with(const char* key, json value) {
    json feed = validFeed();
    feed[key] = std::move(value);
    return feed;
}

json without(const char* key) {
    json feed = validFeed();
    feed.erase(key);
    return feed;
}

}  // namespace

TEST(UpdateFeed, ConstantsNameOurServer) {
    auto feedURL = URL::parse(UpdateFeed::url);
    ASSERT_TRUE(feedURL);
    EXPECT_EQ(feedURL->scheme, "https");
    EXPECT_EQ(feedURL->host, UpdateFeed::allowedHost);
    EXPECT_EQ(feedURL->path, "/api/update");
    // 250 MiB, that is 262144000 bytes, the largest size a feed may offer.
    EXPECT_EQ(UpdateFeed::maxDownloadBytes, 250 * 1024 * 1024);
}

TEST(UpdateFeed, ACompleteNewerFeedBecomesAnOffer) {
    auto offer = parse(validFeed());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, *AppVersion::parse("2.0"));
    EXPECT_EQ(offer->notes, "Faster sync.");
    EXPECT_EQ(offer->dmgURL, "https://updates.qorvanti.com/download/Drovane-2.0.tar.xz");
    EXPECT_EQ(offer->size, 1000);
    EXPECT_EQ(offer->sha256, digest);
    EXPECT_EQ(offer->signature, signature64);
    // Published times are stored as seconds since the Unix epoch.
    EXPECT_EQ(offer->published, 1740830400.0);
}

TEST(UpdateFeed, RejectsEveryMalformedIncompleteOrUntrustedFeed) {
    struct Case {
        const char* name;
        json feed;
    };
    // Size must be a JSON integer from 1 to 262144000, so 262144001 is just over. The digest must
    // be exactly 64 hex digits and the signature exactly 64 bytes of strict Base64. The URL path
    // must name this feed's version and a .tar.xz archive.
    const Case cases[] = {
        {"array", json::array({validFeed()})},
        {"bare string", "2.0"},
        {"version missing", without("version")},
        {"version not text", with("version", 2)},
        {"version unparsable", with("version", "2.0-beta")},
        {"url missing", without("url")},
        {"url not a URL", with("url", "not a url")},
        {"size missing", without("size")},
        {"size 0", with("size", 0)},
        {"size negative", with("size", -5)},
        {"size one over the limit", with("size", 262144001)},
        {"size huge", with("size", UINT64_MAX)},
        {"size fractional", with("size", 1.5)},
        {"size as text", with("size", "1000")},
        {"sha256 missing", without("sha256")},
        {"sha256 63 digits", with("sha256", digest.substr(1))},
        {"sha256 65 digits", with("sha256", digest + "0")},
        {"sha256 letter after f", with("sha256", "g" + digest.substr(1))},
        {"signature missing", without("signature")},
        {"signature 63 bytes", with("signature", base64Encode(Bytes(63, 1)))},
        {"signature 65 bytes", with("signature", base64Encode(Bytes(65, 1)))},
        {"signature trailing line break", with("signature", signature64 + "\n")},
        {"signature not Base64", with("signature", std::string(88, '*'))},
        {"http scheme", with("url", "http://updates.qorvanti.com/download/Drovane-2.0.tar.xz")},
        {"other host", with("url", "https://updates.example.com/download/Drovane-2.0.tar.xz")},
        {"look-alike host", with("url", "https://updates.qorvanti.com.example.com/download/Drovane-2.0.tar.xz")},
        {"explicit port 443", with("url", "https://updates.qorvanti.com:443/download/Drovane-2.0.tar.xz")},
        {"another version's path", with("url", "https://updates.qorvanti.com/download/Drovane-9.9.tar.xz")},
        {"disk-image path", with("url", "https://updates.qorvanti.com/download/Drovane-2.0.dmg")},
        {"local host without allowLocal", with("url", "http://localhost:8080/anything")},
    };
    // The unchanged feed must pass first, or the rejections below would prove nothing.
    ASSERT_TRUE(parse(validFeed()));
    for (const Case& c : cases) EXPECT_FALSE(parse(c.feed)) << c.name;
}

TEST(UpdateFeed, RejectsBodiesThatAreNotJSON) {
    for (std::string_view body : {"", "{", "null", "42", "{\"version\": \"2.0\",}", "\xff"})
        EXPECT_FALSE(parseText(body)) << body;
}

TEST(UpdateFeed, OffersOnlyANewerVersion) {
    // An equal version, including 2.0.0, which compares equal to 2.0, is no offer; only a strictly
    // newer one is.
    EXPECT_FALSE(parse(validFeed(), "2.0"));
    EXPECT_FALSE(parse(validFeed(), "2.0.0"));
    EXPECT_FALSE(parse(validFeed(), "2.1"));
    // 1.99.99 is older than 2.0 because the first component already decides.
    EXPECT_TRUE(parse(validFeed(), "1.99.99"));
}

TEST(UpdateFeed, AcceptsWhatTheRulesAllow) {
    struct Case {
        const char* name;
        json feed;
    };
    const Case cases[] = {
        {"size at the limit", with("size", 262144000)},
        {"size 1", with("size", 1)},
        {"host in upper case", with("url", "https://UPDATES.Qorvanti.COM/download/Drovane-2.0.tar.xz")},
        {"no notes", without("notes")},
        {"no date", without("published")},
        {"unknown member", with("channel", "beta")},
    };
    for (const Case& c : cases) EXPECT_TRUE(parse(c.feed)) << c.name;

    // The path names the version as it prints, without the letter and leading zeros.
    json lettered = validFeed();
    // v2.01 prints as 2.1, so the URL path must name 2.1 rather than the text as sent.
    lettered["version"] = "v2.01";
    lettered["url"] = "https://updates.qorvanti.com/download/Drovane-2.1.tar.xz";
    EXPECT_TRUE(parse(lettered));
}

TEST(UpdateFeed, StoresTheDigestInLowerCase) {
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    // The feed may send the digest in any case, but the offer holds it in lower case.
    auto offer = parse(with("sha256", upper));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->sha256, digest);
}

TEST(UpdateFeed, AllowLocalAdmitsAnyURLOnTheLocalHostsOnly) {
    for (const char* url : {"http://localhost:8080/anything", "http://127.0.0.1:9/x.tar.xz"}) {
        auto offer = parse(with("url", url), "1.5", true);
        ASSERT_TRUE(offer) << url;
        EXPECT_EQ(offer->dmgURL, url);
    }
    // Only exact local host names count: a name that merely starts with localhost, or a private
    // address, is still refused.
    EXPECT_FALSE(parse(with("url", "http://localhost.example.com/x"), "1.5", true));
    EXPECT_FALSE(parse(with("url", "http://10.0.0.1/x"), "1.5", true));
    // The other rules still hold for a local server.
    json local = with("url", "http://localhost:8080/x");
    // Size 0 still fails, so allowLocal relaxes only the URL rule.
    local["size"] = 0;
    EXPECT_FALSE(parse(local, "1.5", true));
}

TEST(UpdateFeed, NotesAreCutToFourThousandCharactersAndOtherTypesAreEmpty) {
    auto longNotes = parse(with("notes", std::string(5000, 'a')));
    ASSERT_TRUE(longNotes);
    EXPECT_EQ(longNotes->notes, std::string(4000, 'a'));

    // Characters, not bytes: "é" as e + combining acute is one character of three bytes.
    std::string accented;
    // 4001 copies, one more than the limit. The cut keeps 4000 × 3 = 12000 bytes and never splits
    // a character.
    for (int i = 0; i < 4001; ++i) accented += "e\xCC\x81";
    auto combined = parse(with("notes", accented));
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->notes, accented.substr(0, 4000 * 3));

    // Notes of any other JSON type do not reject the feed; they just become empty.
    for (const json& notes : {json(42), json(nullptr), json::array({"a"})}) {
        auto offer = parse(with("notes", notes));
        ASSERT_TRUE(offer) << notes;
        EXPECT_EQ(offer->notes, "") << notes;
    }
}

TEST(UpdateFeed, PublishedIsAnInternetDateTimeOrAbsent) {
    struct Case {
        json published;
        std::optional<Timestamp> expected;
    };
    const Case cases[] = {
        {"2025-03-01T12:00:00Z", 1740830400.0},
        {"2025-03-01T12:00:00.250Z", 1740830400.25},
        {"2025-03-01T14:00:00+02:00", 1740830400.0},
        {"2024-02-29T00:00:00Z", 1709164800.0},
        {"1970-01-01T00:00:00Z", 0.0},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2025-03-01", std::nullopt},
        {"2025-03-01T12:00:00", std::nullopt},
        {"2025-03-01 12:00:00Z", std::nullopt},
        {"2025-13-01T12:00:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T12:00:00.Z", std::nullopt},
        {"2025-03-01T14:00:00.5+02:00", 1740830400.5},
        {"2025-03-01T12:00:00.1234567899Z", 1740830400.123456789},
        {"2025-03-01T12:00:00.250", std::nullopt},
        {"2025-03-01T12:00:00.+02:00", std::nullopt},
        {"2025-03-01T12:00:00..5Z", std::nullopt},
        {"2025-03-01T12:00:00,5Z", std::nullopt},
        {"2025-03-01T12:00:00Zjunk", std::nullopt},
        {"yesterday", std::nullopt},
        {1740830400, std::nullopt},
    };
    for (const Case& c : cases) {
        auto offer = parse(with("published", c.published));
        // Every case parses: a bad date clears published and never rejects the feed.
        ASSERT_TRUE(offer) << c.published;
        EXPECT_EQ(offer->published, c.expected) << c.published;
    }
}

TEST(UpdateFeed, DownloadURLsMustBeHTTPSOnOurHostWithoutAPort) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://updates.qorvanti.com/download/Drovane-2.0.tar.xz", true},
        {"https://Updates.Qorvanti.com/anything?x=1", true},
        {"http://updates.qorvanti.com/download/Drovane-2.0.tar.xz", false},
        {"https://updates.qorvanti.com:443/download/Drovane-2.0.tar.xz", false},
        {"https://updates.qorvanti.com:8443/x", false},
        {"https://qorvanti.com/x", false},
        {"https://evil.example/updates.qorvanti.com/x", false},
        {"ftp://updates.qorvanti.com/x", false},
        {"updates.qorvanti.com/x", false},
        {"", false},
    };
    // Checked directly, without a feed, so no version or path rule applies: any path and query on
    // the update host over https passes.
    for (const Case& c : cases) EXPECT_EQ(UpdateFeed::isAllowedDownloadURL(c.url), c.allowed) << c.url;
}
