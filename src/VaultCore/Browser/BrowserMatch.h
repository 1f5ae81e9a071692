#pragma once
// Which logins the browser extension may offer on the page it shows, and in which order. Works on item overviews
// only, so nothing is decrypted. Hosts are compared in their ASCII form (IDNA::comparableHost), so a login saved for
// "bücher.de" is offered on "xn--bcher-kva.de", as browsers report it. Pure functions over values: callable from any
// thread; nothing fails.

#include <optional>
#include <string>
#include <vector>

#include "Browser/DomainMatcher.h"
#include "Model/ItemOverview.h"
#include "URL.h"

namespace drovane::BrowserMatch {

// The page's host, lower case; absent when the address has none, or one longer than DNS allows
// (DomainMatcher::maxHostLength characters), so that nothing is ever offered on such a page.
std::optional<std::string> pageHost(const URL& page);

// Whether the item may be offered on a page of this scheme and host: always on https; on plain http only for local
// development hosts ("localhost", "*.localhost", "127.0.0.1", "::1") or when one of the item's stored addresses is
// an "http://" address of this very host; never on any other scheme or without a host.
bool allowed(const URL& page, const ItemOverview& item);

// The logins offerable on the page, best first: a login scores 2 when one of its hosts is the page's host, 1 when
// one shares the page's registrable domain (by `matcher`), and is left out otherwise. Ties go to favourites, then
// to the more recently updated; logins equal on all three keep their order in `items`. No limit on the count.
std::vector<ItemOverview> rank(const std::vector<ItemOverview>& items, const URL& page, const DomainMatcher& matcher);

}  // namespace drovane::BrowserMatch
