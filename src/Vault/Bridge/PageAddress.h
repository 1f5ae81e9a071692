#pragma once
// The address of a page as the browser extension reports it ("match", "fill", "save"). A usable address is any
// non-empty text without blanks or control characters; it need not be absolute: "about:blank", "file:///…" or a
// bare path are usable but have no host, so nothing matches them and nothing is saved for them. "//host/path" has a
// host but no scheme. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "URL.h"

namespace drovane {

struct PageAddress {
    std::optional<std::string> scheme;  // lower case; none for a scheme-relative or relative address
    std::string host;                   // lower case, IPv6 without brackets; empty when the address has none
    URL url;                            // for ranking; its scheme is empty when the address has none

    // nullopt when the text is not a usable address.
    static std::optional<PageAddress> parse(std::string_view text);
};

}  // namespace drovane
