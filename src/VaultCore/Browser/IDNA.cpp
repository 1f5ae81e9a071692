/*
 * Converts hosts to lower-case ASCII through libidn2; comparableHost converts only hosts with
 * non-ASCII bytes, and lower-cases any other host, or one libidn2 rejects, as given.
 */
#include "Browser/IDNA.h"

#include <idn2.h>

#include <algorithm>

#include "Model/CanonicalText.h"

namespace drovane::IDNA {

std::optional<std::string> toASCII(std::string_view domain) {
    const std::string text(domain);
    char* ascii = nullptr;
    if (idn2_to_ascii_8z(text.c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) return std::nullopt;
    // libidn2 allocates the output, so it is copied, lower-cased, before idn2_free releases it.
    std::string result = CanonicalText::lowercased(ascii);
    idn2_free(ascii);
    return result;
}

std::string comparableHost(std::string_view host) {
    const bool isASCII =
        std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // An ASCII host such as "Example.COM" skips libidn2 and becomes "example.com".
    if (!isASCII)
        if (auto ascii = toASCII(host)) return *ascii;
    return CanonicalText::lowercased(host);
}

}  // namespace drovane::IDNA
