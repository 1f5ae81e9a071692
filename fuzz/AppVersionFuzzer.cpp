// Version texts from the update feed and the installed bundle: the input holds two, split at its first line break.
// Their order must be a weak order: consistent both ways and with itself.

#include <compare>
#include <cstdlib>
#include <string_view>

#include "Update/AppVersion.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t lineBreak = text.find('\n');
    auto first = AppVersion::parse(text.substr(0, lineBreak));
    auto second = AppVersion::parse(lineBreak == std::string_view::npos ? "" : text.substr(lineBreak + 1));
    if (first && !std::is_eq(*first <=> *first)) std::abort();
    if (first && second) {
        auto forth = *first <=> *second, back = *second <=> *first;
        if (std::is_lt(forth) != std::is_gt(back) || std::is_eq(forth) != std::is_eq(back)) std::abort();
    }
    return 0;
}
