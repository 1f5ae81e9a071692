/*
 * Decodes UTF-8 one code point at a time through utf8proc, reading each byte that cannot start a
 * valid sequence as U+FFFD and stepping past just that byte. Helpers that build text walk their
 * input twice: first they add up the encodedLength of what they will write, so the result is
 * reserved once, then they write it. Grapheme cutting finds byte offsets with clusterBounds and
 * copies the ranges between them.
 */
#include "Unicode.h"

#include <utf8proc.h>

#include <cstdint>

namespace drovane::Unicode {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// The code point at the start of `bytes` and the bytes it takes: U+FFFD and one byte for a byte that does not start
// a valid sequence.
struct Decoded {
    char32_t c;
    size_t length;
};

// utf8proc_iterate answers a negative error for a bad or truncated sequence. Only one byte is then
// consumed, so "\xC3(" reads as U+FFFD followed by '('.
Decoded decode(std::string_view bytes) {
    utf8proc_int32_t c = 0;
    const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                                         static_cast<utf8proc_ssize_t>(bytes.size()), &c);
    if (length <= 0) return {replacementCharacter, 1};
    return {static_cast<char32_t>(c), static_cast<size_t>(length)};
}

// Calls `visit(c, offset, length)` for each code point of `text` in order.
template <class Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
    for (size_t offset = 0; offset < text.size();) {
        const Decoded decoded = decode(text.substr(offset));
        visit(decoded.c, offset, decoded.length);
        offset += decoded.length;
    }
}

// Surrogates and values above U+10FFFF become U+FFFD, so append and encodedLength only ever see
// code points they can encode.
char32_t valid(char32_t c) {
    return utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(c)) ? c : replacementCharacter;
}

// Must agree with append's branches for the exact-size reservations to hold; for example, U+20AC
// counts 3.
size_t encodedLength(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// `c` (a valid code point) in UTF-8.
void append(std::string& out, char32_t c) {
    // Standard UTF-8 bit layout: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// `text` with each byte that is not part of valid UTF-8 replaced by U+FFFD, into `out`, which gets exactly the room
// it needs: a string that grows leaves a copy of what it held in the block it gives back.
void appendWellFormed(std::string& out, std::string_view text) {
    size_t size = 0;
    forEachCodePoint(text, [&](char32_t c, size_t, size_t) { size += encodedLength(c); });
    out.reserve(out.size() + size);
    forEachCodePoint(text, [&](char32_t c, size_t offset, size_t length) {
        // A failed decode has length 1. A genuine U+FFFD in the text is three bytes long and is
        // copied like any valid sequence, whose byte length is exactly what the sizing pass
        // counted.
        if (length == 1 && c == replacementCharacter)
            append(out, c);
        else
            out.append(text.substr(offset, length));
    });
}

std::string wellFormed(std::string_view text) {
    std::string out;
    appendWellFormed(out, text);
    return out;
}

}  // namespace

std::u32string codePoints(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());  // never fewer bytes than code points: it never grows
    forEachCodePoint(text, [&](char32_t c, size_t, size_t) { result.push_back(c); });
    return result;
}

std::string utf8(std::u32string_view codePoints) {
    size_t size = 0;
    for (char32_t c : codePoints) size += encodedLength(valid(c));
    std::string result;
    result.reserve(size);
    for (char32_t c : codePoints) append(result, valid(c));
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
    // Tab through carriage return, and NEL, are White_Space but belong to category Cc, which the
    // category test below would miss.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

bool isBlank(char32_t c) {
    // The tab is category Cc, so it is named apart from the Zs test.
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
    // begin waits at text.size() for the first kept code point, and end is the byte after the last
    // kept one. So "  ab " gives 2 and 4, hence "ab", and a text whose code points are all dropped
    // leaves begin >= end.
    size_t begin = text.size(), end = 0;
    forEachCodePoint(text, [&](char32_t c, size_t offset, size_t length) {
        if (drop(c)) return;
        if (begin == text.size()) begin = offset;
        end = offset + length;
    });
    if (begin >= end) return {};
    return wellFormed(text.substr(begin, end - begin));
}

std::string uppercased(std::string_view text) {
    const auto upper = [](char32_t c) {
        return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
    };
    size_t size = 0;
    // An upper-case form can take a different number of bytes (U+0131 is two bytes, but
    // upper-cases to 'I', one byte), so the size is counted on the mapped code points.
    forEachCodePoint(text, [&](char32_t c, size_t, size_t) { size += encodedLength(upper(c)); });
    std::string result;
    result.reserve(size);
    forEachCodePoint(text, [&](char32_t c, size_t, size_t) { append(result, upper(c)); });
    return result;
}

std::string asciiLowercased(std::string_view text) {
    std::string lower(text);
    // Works byte by byte; every byte of a multibyte UTF-8 sequence is 0x80 or above and stays
    // untouched.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string_view asciiTrimmed(std::string_view text, std::string_view characters) {
    // The result is a view into `text`, good only as long as the caller's text lives.
    size_t start = text.find_first_not_of(characters);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(characters) - start + 1);
}

namespace {

// The byte offsets at which the text's extended grapheme clusters start, and its end.
std::vector<size_t> clusterBounds(std::string_view text, size_t limit = SIZE_MAX) {
    std::vector<size_t> bounds;
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    bool stopped = false;
    // The first code point always opens a cluster. After that, utf8proc_grapheme_break_stateful
    // decides from the previous code point and `state`, which it carries across calls. Once
    // `limit` starts are recorded, the next start is pushed as the end and the walk stops: "e",
    // U+0301, "x" with limit 1 gives {0, 3}.
    forEachCodePoint(text, [&](char32_t c, size_t offset, size_t) {
        if (stopped) return;
        if (bounds.empty() || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                               static_cast<utf8proc_int32_t>(c), &state)) {
            if (bounds.size() == limit) {
                bounds.push_back(offset);
                stopped = true;
                return;
            }
            bounds.push_back(offset);
        }
        previous = c;
    });
    // Without a stop, the text's end closes the last cluster, so bounds is never empty; empty text
    // gives {0}.
    if (!stopped) bounds.push_back(text.size());
    return bounds;
}

}  // namespace

std::vector<std::string> graphemes(std::string_view text) {
    const std::vector<size_t> bounds = clusterBounds(text);
    std::vector<std::string> clusters;
    clusters.reserve(bounds.size() - 1);
    for (size_t i = 0; i + 1 < bounds.size(); ++i)
        appendWellFormed(clusters.emplace_back(), text.substr(bounds[i], bounds[i + 1] - bounds[i]));
    return clusters;
}

std::string graphemePrefix(std::string_view text, size_t limit) {
    const std::vector<size_t> bounds = clusterBounds(text, limit);
    // bounds.back() is either the start of cluster limit+1 or the text's end.
    return wellFormed(text.substr(0, bounds.back()));
}

}  // namespace drovane::Unicode
