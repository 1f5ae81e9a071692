#pragma once
// The Public Suffix List as compiled into the library, and the list's line syntax. The syntax helpers are inline
// because the build-time compiler of the list (which cannot link the library it feeds) reads the list with them
// too, so what the build compiles in and what `DomainMatcher` parses can never disagree.

#include <string>
#include <string_view>

#include "Model/CanonicalText.h"

namespace drovane::PublicSuffixList {

// Every rule of the list (ICANN and private sections) in its order, one per line: lines separated by a single line
// feed, no comments, no blank lines, no trailing line feed, lower case, internationalised rules in Unicode.
extern const std::string_view rules;

// The ASCII (punycode) form of every internationalised rule of `rules`, in the same syntax ("*." and "!" kept).
// Browsers report hosts in this form, so a matcher needs it next to the Unicode form.
extern const std::string_view punycodeRules;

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
        visit(CanonicalText::lowercased(line.substr(0, tokenEnd)));
    }
}

}  // namespace drovane::PublicSuffixList
