// Host names from pages a browser shows and from items' addresses: the input holds a page address and an item's
// address, split at its first line break.

#include <string>
#include <string_view>

#include "Browser/BrowserMatch.h"
#include "Browser/DomainMatcher.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t lineBreak = text.find('\n');
    std::string_view page = text.substr(0, lineBreak);
    std::string_view stored = lineBreak == std::string_view::npos ? std::string_view() : text.substr(lineBreak + 1);
    const DomainMatcher& matcher = DomainMatcher::shared();
    matcher.publicSuffix(page);
    matcher.registrableDomain(stored);
    matcher.sameSite(page, stored);
    if (auto url = URL::parse(page)) {
        ItemOverview item(UUID(), ItemType::login, "t", std::nullopt, {std::string(stored)}, {}, {}, std::nullopt,
                          false, 0, 0);
        BrowserMatch::allowed(*url, item);
        BrowserMatch::rank({item}, *url, matcher);
    }
    return 0;
}
