#include "Model/CanonicalText.h"

#include <functional>
#include <string>

#include "Unicode.h"

namespace drovane::CanonicalText {

namespace {

// NFC leaves ASCII as it is, so most keys and texts skip the normalisation.
bool isASCII(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isASCII(a) && isASCII(b)) return false;
    return Unicode::nfc(a) == Unicode::nfc(b);
}

bool Less::operator()(std::string_view a, std::string_view b) const {
    if (isASCII(a) && isASCII(b)) return a < b;
    return Unicode::nfc(a) < Unicode::nfc(b);
}

size_t hash(std::string_view text) {
    return isASCII(text) ? std::hash<std::string_view>()(text) : std::hash<std::string>()(Unicode::nfc(text));
}

}  // namespace drovane::CanonicalText
