#include "Browser/BrowserMatch.h"

#include <algorithm>

#include "Browser/IDNA.h"
#include "Model/CanonicalText.h"

namespace drovane::BrowserMatch {

namespace {

bool isLocalDevelopmentHost(const std::string& host) {
    return host == "localhost" || host.ends_with(".localhost") || host == "127.0.0.1" || host == "::1";
}

// Whether the user stored a plain "http://" address of exactly this host for the item.
bool hasInsecureAddressFor(const ItemOverview& item, const std::string& host) {
    for (const std::string& stored : item.urls) {
        std::string address = CanonicalText::lowercased(stored);
        if (!address.starts_with("http://")) continue;
        auto url = URL::parse(address);
        if (url && !url->host.empty() && IDNA::comparableHost(url->host) == host) return true;
    }
    return false;
}

// The rule of allowed() for a page scheme in lower case and a comparable host.
bool allowedOn(const std::string& scheme, const std::string& host, const ItemOverview& item) {
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    return isLocalDevelopmentHost(host) || hasInsecureAddressFor(item, host);
}

// The page's host in the form hosts are compared in; absent when the address has none, or when that form is
// longer than DNS allows.
std::optional<std::string> comparablePageHost(const URL& page) {
    if (page.host.empty()) return std::nullopt;
    std::string host = IDNA::comparableHost(page.host);
    if (DomainMatcher::longerThanDNSAllows(host)) return std::nullopt;
    return host;
}

// 2 for a host equal to the page's, 1 for one of the page's site, 0 for none.
int score(const ItemOverview& item, const std::string& host, const std::string& site, const DomainMatcher& matcher) {
    int best = 0;
    for (const std::string& storedHost : item.hosts()) {
        const std::string itemHost = IDNA::comparableHost(storedHost);
        if (itemHost == host) return 2;
        // Once a host of the site is found only an equal host can raise the score.
        if (best == 0 && matcher.registrableDomain(itemHost) == site) best = 1;
    }
    return best;
}

}  // namespace

std::optional<std::string> pageHost(const URL& page) {
    if (page.host.empty() || DomainMatcher::longerThanDNSAllows(page.host)) return std::nullopt;
    return CanonicalText::lowercased(page.host);
}

bool allowed(const URL& page, const ItemOverview& item) {
    auto host = comparablePageHost(page);
    if (page.scheme.empty() || !host) return false;
    return allowedOn(CanonicalText::lowercased(page.scheme), *host, item);
}

std::vector<ItemOverview> rank(const std::vector<ItemOverview>& items, const URL& page, const DomainMatcher& matcher) {
    auto host = comparablePageHost(page);
    if (!host) return {};
    std::string scheme = CanonicalText::lowercased(page.scheme);
    std::string site = matcher.registrableDomain(*host);

    struct Scored {
        int score;
        const ItemOverview* item;
    };
    std::vector<Scored> kept;
    for (const ItemOverview& item : items) {
        if (item.type != ItemType::login || !allowedOn(scheme, *host, item)) continue;
        if (int itemScore = score(item, *host, site, matcher); itemScore > 0) kept.push_back({itemScore, &item});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.item->favorite != b.item->favorite) return a.item->favorite;
        return a.item->updatedAt > b.item->updatedAt;
    });

    std::vector<ItemOverview> ranked;
    ranked.reserve(kept.size());
    for (const Scored& entry : kept) ranked.push_back(*entry.item);
    return ranked;
}

}  // namespace drovane::BrowserMatch
