/*
 * Checks the URL helpers: URL::parse splitting absolute URLs into scheme, lower-case host,
 * optional port and raw path; URL::resolve applying a reference to a base as a redirect would;
 * URL::plainWebHost, a reading of the host without the parser that answers only for simple
 * addresses; the query readers queryItems, queryValue and splitQuery; and the percent-encoding
 * functions. Each table case puts its input into the failure message so a failing row names
 * itself.
 */
#include <gtest/gtest.h>

#include "URL.h"

using namespace drovane;

TEST(URL, SplitsAddressesIntoLowerCaseHostsAndRawPaths) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        std::optional<uint16_t> port;
        const char* path;
    };
    // Percent escapes in the path stay encoded, user info is dropped, a missing path becomes "/",
    // and an explicit port is kept even when it is the default. For an otpauth link the first
    // segment becomes the host.
    for (const Case& c : std::initializer_list<Case>{
             {"https://Example.COM/a%20b", "https", "example.com", std::nullopt, "/a%20b"},
             {"HTTP://user:pw@host:8080", "http", "host", 8080, "/"},
             {"https://[::1]:443/x", "https", "::1", 443, "/x"},
             {"otpauth://totp/Acme:alice?secret=JBSWY3DP", "otpauth", "totp", std::nullopt, "/Acme:alice"},
         }) {
        auto url = URL::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme, c.scheme) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->port, c.port) << c.text;
        EXPECT_EQ(url->path, c.path) << c.text;
    }
}

TEST(URL, RefusesTextsThatAreNoAbsoluteURL) {
    // Refused: no scheme, a space in the host, a trailing newline, an empty scheme, and a port
    // above 65535.
    for (const char* text :
         {"", "example.com", "https://exa mple.com/", "https://a.com/\n", "://x", "https://a:99999/"})
        EXPECT_FALSE(URL::parse(text)) << text;
}

TEST(URL, ResolvesAReferenceAgainstABaseAsARedirectIsFollowed) {
    const std::string base = "https://updates.example.com/download/a/file.tar.xz?x=1";
    // A relative path replaces the base's last segment, "../" removes one more, a query-only
    // reference keeps the base path, and a scheme-relative reference keeps only the scheme. An
    // empty reference, one with a space, and a base that does not parse all give nullopt.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/other", "https://updates.example.com/other"},
        {"sibling.tar.xz", "https://updates.example.com/download/a/sibling.tar.xz"},
        {"../up", "https://updates.example.com/download/up"},
        {"?y=2", "https://updates.example.com/download/a/file.tar.xz?y=2"},
        {"//elsewhere.example/p", "https://elsewhere.example/p"},
        {"http://plain.example:8080/p", "http://plain.example:8080/p"},
        {"", std::nullopt},
        {"/with space", std::nullopt},
    };
    for (const auto& [reference, resolved] : cases) EXPECT_EQ(URL::resolve(base, reference), resolved) << reference;
    EXPECT_EQ(URL::resolve("not a url", "/other"), std::nullopt);
}

TEST(URL, PlainWebHostAgreesWithTheParserOrLeavesTheAddressToIt) {
    struct Case {
        const char* text;
        std::optional<std::string> host;  // nullopt: not read without the parser
    };
    // A trailing dot is kept. User info, a port, other schemes, underscores, spaces, non-ASCII
    // bytes and missing hosts give nullopt, as does any host made only of hex digits, x and dots,
    // so even cafe.de is left to the parser.
    for (const Case& c : std::initializer_list<Case>{
             {"https://Mail.Example.COM/inbox", "mail.example.com"},
             {"HTTP://a-b.example?next=https://other.example", "a-b.example"},
             {"https://example.com#top", "example.com"},
             {"https://example.com/%zz/../x", "example.com"},
             {"https://example.com.", "example.com."},
             {"https://user@example.com/", std::nullopt},
             {"https://example.com:8443/", std::nullopt},
             {"ftp://example.com/", std::nullopt},
             {"https://a_b.example/", std::nullopt},
             {"https://example.com/a b", std::nullopt},
             {"https://b\xC3\x9C"
              "cher.example/",
              std::nullopt},
             {"https://", std::nullopt},
             {"https:///example.com", std::nullopt},
             // hexadecimal digits, x and full stops may be an IPv4 address in another notation
             {"https://0x7f.1/", std::nullopt},
             {"https://192.168.0.1/", std::nullopt},
             {"https://cafe.de/", std::nullopt},
         }) {
        EXPECT_EQ(URL::plainWebHost(c.text), c.host) << c.text;
        if (c.host) {
            // Wherever plainWebHost answers, it must give the same host the parser does.
            EXPECT_EQ(URL::parse(c.text)->host, *c.host) << c.text;
        }
    }
    // This is why such hosts are refused: the parser reads 0x7f.1 as an IPv4 address and gives
    // another host.
    EXPECT_EQ(URL::parse("https://0x7f.1/")->host, "127.0.0.1");
}

TEST(URL, DecodesQueryItemsInOrder) {
    auto url = URL::parse("otpauth://totp/x?secret=AB%3DC&issuer=Acme%20Co&flag&digits=8&issuer=second");
    ASSERT_TRUE(url);
    // All five items are kept in order, the repeated issuer included; queryValue returns the first
    // issuer, an empty string for a name without "=", and nullopt for an absent name.
    // percentDecode leaves malformed escapes unchanged.
    auto items = url->queryItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"secret", "AB=C"}));
    EXPECT_EQ(url->queryValue("issuer"), "Acme Co");
    EXPECT_EQ(url->queryValue("flag"), "");
    EXPECT_EQ(url->queryValue("period"), std::nullopt);
    EXPECT_EQ(percentDecode("%zz%4"), "%zz%4");
}

TEST(URL, SplitsAQueryAtAmpersandsAndTheFirstEquals) {
    // Splitting at "&" gives seven pieces; the empty middle piece is kept as an item with no value
    // while the trailing one is dropped, leaving six. Only the first "=" splits, so e=f=g has
    // value "f=g".
    auto items = splitQuery("a=1&&b&c=&=d&e=f=g&");
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].name, "a");
    EXPECT_EQ(items[0].value, "1");
    EXPECT_EQ(items[1].name, "");  // the empty item is kept
    EXPECT_EQ(items[1].value, std::nullopt);
    EXPECT_EQ(items[2].name, "b");
    EXPECT_EQ(items[2].value, std::nullopt);
    EXPECT_EQ(items[3].value, "");
    EXPECT_EQ(items[4].name, "");
    EXPECT_EQ(items[4].value, "d");
    EXPECT_EQ(items[5].name, "e");
    EXPECT_EQ(items[5].value, "f=g");
    EXPECT_TRUE(splitQuery("").empty());
}

TEST(URL, StrictPercentDecodingRefusesMalformedEscapes) {
    // Hex digits may be either case; any "%" not followed by two hex digits makes the whole result
    // nullopt.
    EXPECT_EQ(strictPercentDecode("a%2Fb%c3%A9"), "a/b\xC3\xA9");
    for (const char* malformed : {"%", "%4", "ab%zz", "%g0", "x%2"})
        EXPECT_EQ(strictPercentDecode(malformed), std::nullopt) << malformed;
}

TEST(URL, PercentEncodingKeepsOnlyUnreservedBytes) {
    // Only letters, digits and "-._~" stay as they are unless the second argument lists more; NUL
    // and DEL are encoded like any other byte.
    EXPECT_EQ(percentEncode("Az09-._~ /+=\xC3\xA9"), "Az09-._~%20%2F%2B%3D%C3%A9");
    EXPECT_EQ(percentEncode("a b/c:@", "/@"), "a%20b/c%3A@");
    EXPECT_EQ(percentEncode(std::string_view("\0\x7F", 2)), "%00%7F");
}
