#pragma once
// The one address parser of the library, over libcurl's URL API. Every component that reads an address (item
// hosts, otpauth links, update URLs, store endpoints) goes through it so they all agree on what a host is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace drovane {

struct URL {
    std::string scheme;  // lower case
    std::string user;    // percent-decoded; empty when absent
    std::string password;
    std::string host;    // lower case; IPv6 literals without brackets; empty when the URL has none
    std::optional<uint16_t> port;  // only when written in the text
    std::string path;    // as written (still percent-encoded); "/" for an authority URL without one
    std::optional<std::string> query;     // without the "?", as written
    std::optional<std::string> fragment;  // without the "#", as written

    // Parses an absolute URL of any scheme ("https://…", "otpauth://totp/…"). nullopt when it is not one.
    static std::optional<URL> parse(std::string_view text);
    // The absolute URL text that `reference` (absolute, or relative as a redirect's Location may be) names when read
    // against the absolute URL `base`. nullopt when either does not form a URL.
    static std::optional<std::string> resolve(std::string_view base, std::string_view reference);
    // The host parse() gives, read without libcurl, for the plainest web addresses: "http" or "https" (in any
    // case), "://", a host of letters, digits, hyphens and full stops, then nothing or a path, query or fragment,
    // every byte printable ASCII. A host of hexadecimal digits, "x" and full stops alone is left to parse(), which
    // may read it as an IPv4 address in another notation. nullopt for any other text: ask parse() then.
    static std::optional<std::string> plainWebHost(std::string_view text);

    // The query's name=value pairs in order, percent-decoded ("+" is kept as is).
    std::vector<std::pair<std::string, std::string>> queryItems() const;
    // The first value of the named query item.
    std::optional<std::string> queryValue(std::string_view name) const;
};

// One "&"-separated item of a query as written: the text before its first "=", and the text after it (nullopt when
// the item has no "=").
struct RawQueryItem {
    std::string_view name;
    std::optional<std::string_view> value;
};
// The items of a query (without the "?") in order, views into `query`. An empty item (as in "a&&b") is kept, with an
// empty name and no value.
std::vector<RawQueryItem> splitQuery(std::string_view query);

// Decodes %XX escapes; malformed escapes are kept as written.
std::string percentDecode(std::string_view text);
// Decodes %XX escapes; nullopt when any escape is malformed (a "%" without two hexadecimal digits after it).
std::optional<std::string> strictPercentDecode(std::string_view text);
// strictPercentDecode, and nullopt as well when the decoded bytes are not UTF-8.
std::optional<std::string> strictPercentDecodeUTF8(std::string_view text);
// Escapes every byte but A-Z a-z 0-9 - . _ ~ and those in `alsoKept` as %XX with upper-case digits.
std::string percentEncode(std::string_view text, std::string_view alsoKept = {});

}  // namespace drovane
