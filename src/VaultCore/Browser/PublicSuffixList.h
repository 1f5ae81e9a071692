#pragma once
// The Public Suffix List as compiled into the library, and the list's line syntax. The syntax helpers are inline
// because the build-time compiler of the list (which cannot link the library it feeds) reads the list with them
// too: what the build compiles in and what `DomainMatcher` parses can never disagree.

#include <utf8proc.h>

#include <string>
#include <string_view>

namespace drovane::PublicSuffixList {

// Every rule of the list (ICANN and private sections) in its order, one per line: lines separated by a single line
// feed, no comments, no blank lines, no trailing line feed, lower case, internationalised rules in Unicode.
extern const std::string_view rules;

// The ASCII (punycode) form of every internationalised rule of `rules`, in the same syntax ("*." and "!" kept).
// Browsers report hosts in this form, so a matcher needs it next to the Unicode form.
extern const std::string_view punycodeRules;

// Lower-cases UTF-8 text code point by code point (simple case mapping). Bytes that are no valid UTF-8 are kept.
inline std::string lowercased(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t i = 0; i < size;) {
        if (bytes[i] < 0x80) {
            char c = text[i++];
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            continue;
        }
        utf8proc_int32_t codePoint = 0;
        utf8proc_ssize_t length = utf8proc_iterate(bytes + i, size - i, &codePoint);
        if (length <= 0) {
            out.push_back(text[i++]);
            continue;
        }
        utf8proc_uint8_t encoded[4];
        utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_tolower(codePoint), encoded);
        out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(written));
        i += length;
    }
    return out;
}

// The length of the line break at the start of `text` (0 when there is none): line feed, vertical tab, form feed,
// carriage return, NEL (U+0085), LINE SEPARATOR (U+2028), PARAGRAPH SEPARATOR (U+2029).
inline size_t lineBreakLength(std::string_view text) {
    if (text.empty()) return 0;
    char c = text[0];
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return 1;
    if (text.substr(0, 2) == "\xC2\x85") return 2;
    if (text.substr(0, 3) == "\xE2\x80\xA8" || text.substr(0, 3) == "\xE2\x80\xA9") return 3;
    return 0;
}

// Calls `visit(token)` with the rule token of every rule line of a text in Public Suffix List syntax, in order:
// lines are trimmed of spaces and tabs, blank lines and "//" comments are skipped, and only the first
// whitespace-separated token of a line counts (anything after it is a comment). Tokens come lower-cased.
template <typename Visitor>
void forEachRule(std::string_view text, Visitor&& visit) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start, breakLength = 0;
        while (end < text.size() && (breakLength = lineBreakLength(text.substr(end))) == 0) ++end;
        std::string_view line = text.substr(start, end - start);
        start = end + breakLength;

        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
        if (line.empty() || line.starts_with("//")) continue;
        size_t tokenEnd = 0;
        while (tokenEnd < line.size() && !isBlank(line[tokenEnd])) ++tokenEnd;
        visit(lowercased(line.substr(0, tokenEnd)));
    }
}

}  // namespace drovane::PublicSuffixList
