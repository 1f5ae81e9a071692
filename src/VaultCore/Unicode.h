#pragma once
// Unicode text helpers over utf8proc for everything that cuts or case-maps user text (search, TOTP links);
// canonical equivalence (NFC) and lower-casing are CanonicalText's.
// Text is UTF-8 in std::string; a byte that is not part of a valid sequence reads as U+FFFD, so no input fails.
// Secrets pass through here (an authenticator key is trimmed and upper-cased, a typed value cut into characters):
// no helper leaves a copy of its text behind. Each makes only its result, sized once, never a temporary or a buffer
// that grows; the result is the caller's to wipe.

#include <string>
#include <string_view>
#include <vector>

namespace drovane::Unicode {

// The code points of the text.
std::u32string codePoints(std::string_view text);
std::string utf8(std::u32string_view codePoints);
// True when the text is well-formed UTF-8.
bool isValid(std::string_view text);

// The White_Space property: blanks, tabs, line breaks and their Unicode relatives.
bool isWhiteSpace(char32_t c);
// White space that does not break a line: the blank characters (category Zs) and the tab.
bool isBlank(char32_t c);
// A letter or a number in the Unicode sense (categories L*, N*).
bool isLetterOrNumber(char32_t c);

// The text without the leading and trailing code points for which `drop` holds.
std::string trimmed(std::string_view text, bool (*drop)(char32_t) = isWhiteSpace);

// Locale-independent simple upper-case mapping, one code point for one.
std::string uppercased(std::string_view text);
// A-Z lowered to a-z, whatever the locale; every other byte is kept. For protocol text: header names, schemes,
// host names, hexadecimal digests.
std::string asciiLowercased(std::string_view text);
// The text without the leading and trailing bytes that are among `characters` (ASCII white space by default).
std::string_view asciiTrimmed(std::string_view text, std::string_view characters = " \t\r\n");
// The extended grapheme clusters (user-perceived characters) of the text, in order.
std::vector<std::string> graphemes(std::string_view text);
// The first `limit` of those clusters joined, the whole text when it has no more; cheaper than graphemes() when the
// text is long.
std::string graphemePrefix(std::string_view text, size_t limit);

}  // namespace drovane::Unicode
