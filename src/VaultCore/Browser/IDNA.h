#pragma once
// Internationalised host names in the one form browsers report them: ASCII, with each non-ASCII label in punycode
// ("bücher.de" is "xn--bcher-kva.de"). Conversion by libidn2 with UTS #46 non-transitional processing, as browsers
// apply it. Pure functions: callable from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace drovane::IDNA {

// The ASCII form of a domain name, lower case; nullopt when the name is not a valid internationalised name.
std::optional<std::string> toASCII(std::string_view domain);

// A host ready for comparison with another: lower case, and in its ASCII form when it has non-ASCII characters and
// one exists (otherwise as given). Two spellings of one host give the same text. Never fails.
std::string comparableHost(std::string_view host);

}  // namespace drovane::IDNA
