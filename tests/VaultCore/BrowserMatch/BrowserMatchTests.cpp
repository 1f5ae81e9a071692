/*
 * Checks BrowserMatch, which decides which vault items to offer on a web page: pageHost reduces a
 * parsed page URL to its lower-case host, allowed decides whether the page's scheme and host may
 * be filled at all, and rank filters and orders items against the page using a DomainMatcher. The
 * helpers build ItemOverview values from only the arguments the tests vary, parse page addresses
 * while failing the test on unparsable ones, and reduce rank's output to titles so each
 * expectation reads as an ordered list. Tests use both small hand-written rule lists and
 * DomainMatcher::shared().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Browser/BrowserMatch.h"

using namespace drovane;

namespace {

// Defaults to a non-favourite login updated at 1000, so the ordering tests change only the
// favourite flag, update time or type they mean to test. Each call draws a new UUID.
ItemOverview item(std::string title, std::vector<std::string> urls, bool favorite = false, Timestamp updatedAt = 1000,
                  ItemType type = ItemType::login) {
    return ItemOverview(UUID::random(), type, std::move(title), std::nullopt, std::move(urls), {}, {}, std::nullopt,
                        favorite, 0, updatedAt);
}

// Records a failure naming the address when parsing fails, then returns a default URL so the test
// continues and the failed expectation reports the problem instead of a crash.
URL page(const char* address) {
    auto url = URL::parse(address);
    EXPECT_TRUE(url) << address;
    return url.value_or(URL{});
}

// Keeps rank's order, so comparing against a Titles list checks both which items were offered and
// in what order.
std::vector<std::string> titles(const std::vector<ItemOverview>& items) {
    std::vector<std::string> result;
    for (const ItemOverview& overview : items) result.push_back(overview.title);
    return result;
}

using Titles = std::vector<std::string>;

}  // namespace

TEST(BrowserMatch, PageHostIsTheLowerCaseHost) {
    // Port, path and query are dropped and the host is case-folded; an IPv6 literal comes back
    // without brackets, and a file URL with no host gives nullopt.
    EXPECT_EQ(BrowserMatch::pageHost(page("https://WWW.Example.COM:8443/login?x=1")), "www.example.com");
    EXPECT_EQ(BrowserMatch::pageHost(page("https://\xC3\x89XAMPLE.fr/")), "\xC3\xA9xample.fr");
    EXPECT_EQ(BrowserMatch::pageHost(page("http://[::1]:3000/")), "::1");
    EXPECT_EQ(BrowserMatch::pageHost(page("file:///etc/hosts")), std::nullopt);
}

TEST(BrowserMatch, OffersNothingOnAPageWhoseHostIsLongerThanDNSAllows) {
    // Both hosts are longer than DomainMatcher::maxHostLength (253): 127 labels of "a." plus
    // "b.com" is 259 characters. The very long one matches the oversized host the DomainMatcher
    // tests use.
    for (size_t labels : {size_t{127}, size_t{320'000}}) {  // 255 characters; 640 KB
        std::string host;
        for (size_t i = 0; i < labels; ++i) host += "a.";
        host += "b.com";
        const std::string address = "https://" + host + "/";
        // One item stores the page's own address and one shares its site, so an empty result can
        // only come from the page host being refused, not from a lack of candidates.
        std::vector<ItemOverview> items{item("same host", {address}), item("same site", {"https://b.com"})};
        // All three entry points must refuse the oversized host: pageHost yields nullopt, allowed
        // is false even for an item whose stored address equals the page, and rank returns
        // nothing.
        EXPECT_EQ(BrowserMatch::pageHost(page(address.c_str())), std::nullopt) << labels;
        EXPECT_FALSE(BrowserMatch::allowed(page(address.c_str()), items.front())) << labels;
        EXPECT_EQ(titles(BrowserMatch::rank(items, page(address.c_str()), DomainMatcher::shared())), Titles{})
            << labels;
    }
}

TEST(BrowserMatch, AllowsHttpsAlwaysAndPlainHttpOnlyForLocalOrStoredInsecureHosts) {
    struct Case {
        const char* page;
        std::vector<std::string> urls;
        bool allowed;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"https://example.com/", {"https://example.com"}, true},
             {"HTTPS://example.com/", {}, true},
             {"http://example.com/", {"https://example.com"}, false},
             {"http://example.com/", {"example.com"}, false},  // no scheme is read as https
             {"http://example.com/", {"HTTP://Example.COM/login"}, true},
             {"http://example.com:8080/", {"http://example.com"}, true},
             {"http://example.com/", {"http://www.example.com"}, false},  // only this very host
             {"http://www.example.com/", {"http://example.com"}, false},
             {"http://example.com/", {"http://exa mple.com", "http://"}, false},  // unparsable, no host
             {"http://192.168.1.1/", {"http://192.168.1.1:8080"}, true},
             {"http://localhost:3000/", {}, true},
             {"http://app.localhost/", {}, true},
             {"http://127.0.0.1:8080/", {}, true},
             {"http://[::1]:8080/", {}, true},
             {"http://notlocalhost/", {}, false},
             {"http://localhost.example.com/", {}, false},
             {"http://127.0.0.2/", {}, false},
             {"ftp://example.com/", {"ftp://example.com"}, false},
             {"file:///home/user/page.html", {"https://example.com"}, false},
         })
        EXPECT_EQ(BrowserMatch::allowed(page(c.page), item("login", c.urls)), c.allowed) << c.page;
}

TEST(BrowserMatch, ScoresExactHostAboveSameSiteAndLeavesOutOtherSitesAndKinds) {
    // With c and b.c as the only rules, a.b.c is a registrable domain: d.a.b.c shares its site,
    // while e.b.c and b.c itself do not.
    DomainMatcher matcher("c\nb.c");
    // "same site" is favourite and newest yet ranks last, because score is compared first. The
    // note matches exactly but is left out by its type. "several addresses" scores by its best
    // URL, skipping the unparsable one and matching the upper-case one. "exact" and "several
    // addresses" tie on score, favourite flag and update time, so input order decides.
    std::vector<ItemOverview> items = {
        item("same site", {"https://d.a.b.c"}, true, 9000),
        item("other site", {"https://e.b.c"}),
        item("note", {"https://a.b.c"}, false, 1000, ItemType::secureNote),
        item("exact", {"a.b.c"}),
        item("several addresses", {"https://e.b.c", "not a url", "HTTPS://A.B.C/path"}),
        item("no addresses", {}),
        item("public suffix itself", {"https://b.c"}),
    };
    EXPECT_EQ(titles(BrowserMatch::rank(items, page("https://a.b.c/login"), matcher)),
              (Titles{"exact", "several addresses", "same site"}));
    // An upper-case page host gives the same ranking, so the page side is case-folded as well as
    // the stored side.
    EXPECT_EQ(titles(BrowserMatch::rank(items, page("https://A.B.C/"), matcher)),
              (Titles{"exact", "several addresses", "same site"}));
}

TEST(BrowserMatch, OrdersByScoreThenFavouriteThenLatestUpdateAndKeepsInputOrderOtherwise) {
    DomainMatcher matcher("com");
    std::vector<ItemOverview> items = {
        item("site, newest", {"https://login.example.com"}, false, 5000),
        item("site, favourite", {"https://app.example.com"}, true, 1000),
        item("exact, old", {"https://www.example.com"}, false, 10),
        item("site, older", {"https://example.com"}, false, 2000),
        item("site, favourite twin", {"https://m.example.com"}, true, 1000),
        item("exact, favourite", {"https://www.example.com"}, true, 20),
        item("site, oldest", {"https://old.example.com"}, false, 2000),
    };
    // Within the exact group the favourite comes first despite being older (20 against 10). In the
    // site group the two favourites tie at 1000 and keep input order; the rest follow by update
    // time descending, 5000 then the two at 2000, which tie and keep input order regardless of
    // their titles.
    EXPECT_EQ(titles(BrowserMatch::rank(items, page("https://www.example.com/"), matcher)),
              (Titles{"exact, favourite", "exact, old", "site, favourite", "site, favourite twin", "site, newest",
                      "site, older", "site, oldest"}));
}

TEST(BrowserMatch, RanksPagesByTheCompiledInList) {
    struct Case {
        const char* page;
        std::vector<std::pair<std::string, std::vector<std::string>>> logins;
        Titles expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             // Plain http at a public host: only a stored http address of exactly that host.
             {"http://example.com/login",
              {{"secure", {"https://example.com"}},
               {"insecure", {"http://example.com"}},
               {"www", {"http://www.example.com"}}},
              {"insecure"}},
             // Local development hosts: the scheme is no obstacle, the hosts still have to match.
             {"http://localhost:8080/",
              {{"local", {"http://localhost:3000"}}, {"public", {"https://example.com"}}, {"bare", {"localhost"}}},
              {"local", "bare"}},
             {"http://dev.localhost/", {{"dev", {"dev.localhost"}}, {"other", {"other.localhost"}}}, {"dev"}},
             {"http://127.0.0.1:5000/",
              {{"loopback", {"http://127.0.0.1:3000"}}, {"name", {"localhost"}}, {"neighbour", {"127.0.0.2"}}},
              {"loopback"}},
             {"http://[::1]:8080/",
              {{"v6", {"http://[::1]/"}}, {"v6 https", {"https://[0:0::1]:9000"}}, {"v4", {"127.0.0.1"}}},
              {"v6", "v6 https"}},
             // Pages on IP addresses: the address is its own site.
             {"https://[2001:db8::1]/",
              {{"same", {"https://[2001:DB8::1]:8443"}}, {"other", {"https://[2001:db8::2]"}}},
              {"same"}},
             {"https://192.168.1.10/",
              {{"same", {"192.168.1.10"}}, {"other", {"192.168.1.11"}}, {"suffix", {"x.1.10"}}},
              {"same"}},
             // Sites under public suffixes of the real list, including the private section and a punycode one.
             {"https://www.bbc.co.uk/",
              {{"bbc", {"bbc.co.uk"}}, {"itv", {"itv.co.uk"}}, {"suffix", {"co.uk"}}},
              {"bbc"}},
             {"https://alice.github.io/",
              {{"bob", {"https://bob.github.io"}}, {"pages", {"github.io"}}, {"alice www", {"www.alice.github.io"}}},
              {"alice www"}},
             {"https://shop.xn--55qx5d.cn/",
              {{"bank", {"https://bank.xn--55qx5d.cn"}}, {"shop www", {"https://www.shop.xn--55qx5d.cn"}}},
              {"shop www"}},
             // Browsers report internationalised hosts in punycode, while people type and paste them in Unicode:
             // both spellings of one host are one host, for the exact match, for the site and for plain http.
             {"https://xn--bcher-kva.de/login",
              {{"site", {"https://shop.bücher.de"}},
               {"exact", {"https://bücher.de/"}},
               {"capitals", {"BÜCHER.DE"}},
               {"look-alike", {"bucher.de"}}},
              {"exact", "capitals", "site"}},
             {"https://bücher.de/", {{"punycode", {"https://xn--bcher-kva.de"}}}, {"punycode"}},
             {"http://xn--bcher-kva.de/",
              {{"secure", {"https://bücher.de"}}, {"insecure", {"http://bücher.de/login"}}},
              {"insecure"}},
             // Under an internationalised public suffix, sites stay apart.
             {"https://a.xn--fiqs8s/",
              {{"other site", {"https://b.中国"}}, {"suffix", {"中国"}}, {"same site", {"https://x.a.中国"}}},
              {"same site"}},
             // Non-transitional, as browsers convert: "ß" is its own letter.
             {"https://xn--strae-oqa.de/", {{"double s", {"strasse.de"}}, {"sharp s", {"straße.de"}}}, {"sharp s"}},
             // No https or http, or no host: nothing.
             {"ftp://example.com/", {{"ftp", {"ftp://example.com"}}, {"web", {"example.com"}}}, {}},
             {"file:///home/user/example.com", {{"web", {"example.com"}}}, {}},
         }) {
        std::vector<ItemOverview> items;
        for (const auto& [title, urls] : c.logins) items.push_back(item(title, urls));
        EXPECT_EQ(titles(BrowserMatch::rank(items, page(c.page), DomainMatcher::shared())), c.expected) << c.page;
    }
    // An empty item list gives an empty result.
    EXPECT_TRUE(BrowserMatch::rank({}, page("https://example.com/"), DomainMatcher::shared()).empty());
}
