#include "Bridge/PageAddress.h"

#include <algorithm>

namespace drovane {

std::optional<PageAddress> PageAddress::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return std::nullopt;
    if (auto url = URL::parse(text)) return PageAddress{url->scheme, url->host, std::move(*url)};
    if (text.starts_with("//")) {
        if (auto url = URL::parse("https:" + std::string(text))) {
            url->scheme.clear();
            return PageAddress{std::nullopt, url->host, std::move(*url)};
        }
        return std::nullopt;
    }
    // A relative reference (a path, or a scheme the parser does not take): usable, without a host.
    return PageAddress{};
}

}  // namespace drovane
