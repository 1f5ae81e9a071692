#include "Unicode.h"

#include <utf8proc.h>

namespace drovane::Unicode {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

void append(std::string& out, char32_t c) {
    utf8proc_uint8_t buffer[4];
    auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

}  // namespace

std::u32string codePoints(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t c = 0;
        auto length = utf8proc_iterate(bytes, remaining, &c);
        if (length <= 0) {
            result.push_back(replacementCharacter);
            length = 1;
        } else {
            result.push_back(static_cast<char32_t>(c));
        }
        bytes += length;
        remaining -= length;
    }
    return result;
}

std::string utf8(std::u32string_view codePoints) {
    std::string result;
    result.reserve(codePoints.size());
    for (char32_t c : codePoints)
        append(result, utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(c)) ? c : replacementCharacter);
    return result;
}

bool isValid(std::string_view text) {
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t c = 0;
        auto length = utf8proc_iterate(bytes, remaining, &c);
        if (length <= 0) return false;
        bytes += length;
        remaining -= length;
    }
    return true;
}

bool isWhiteSpace(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

bool isBlank(char32_t c) {
    return c == 0x09 || utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS;
}

bool isLetterOrNumber(char32_t c) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
    }
}

std::string trimmed(std::string_view text, bool (*drop)(char32_t)) {
    std::u32string points = codePoints(text);
    size_t begin = 0, end = points.size();
    while (begin < end && drop(points[begin])) ++begin;
    while (end > begin && drop(points[end - 1])) --end;
    return utf8(std::u32string_view(points).substr(begin, end - begin));
}

std::string uppercased(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char32_t c : codePoints(text))
        append(result, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
    return result;
}

std::string asciiLowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string_view asciiTrimmed(std::string_view text, std::string_view characters) {
    size_t start = text.find_first_not_of(characters);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(characters) - start + 1);
}

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> clusters;
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    bool first = true;
    for (char32_t c : codePoints(text)) {
        if (first || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                      static_cast<utf8proc_int32_t>(c), &state))
            clusters.emplace_back();
        append(clusters.back(), c);
        previous = c;
        first = false;
    }
    return clusters;
}

std::string graphemePrefix(std::string_view text, size_t limit) {
    std::string prefix;
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    size_t clusters = 0;
    while (remaining > 0) {
        utf8proc_int32_t decoded = 0;
        auto length = utf8proc_iterate(bytes, remaining, &decoded);
        char32_t c = length > 0 ? static_cast<char32_t>(decoded) : replacementCharacter;
        if (length <= 0) length = 1;
        if (clusters == 0 || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                              static_cast<utf8proc_int32_t>(c), &state)) {
            if (clusters == limit) break;
            ++clusters;
        }
        append(prefix, c);
        previous = c;
        bytes += length;
        remaining -= length;
    }
    return prefix;
}

}  // namespace drovane::Unicode
