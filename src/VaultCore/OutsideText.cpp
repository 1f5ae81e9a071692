#include "OutsideText.h"

#include <utf8proc.h>

#include <cstdio>

namespace drovane::OutsideText {

namespace {

// The code points that break a line, steer a terminal or reorder the text after them.
bool isControl(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;  // C0, DEL, C1
    if (c == 0x2028 || c == 0x2029) return true;                         // line and paragraph separators
    // Bidirectional marks, embeddings, overrides and isolates.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void appendByte(std::string& out, unsigned char byte) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    out += escape;
}

// A control as \n, \r, \t, an ASCII one as its byte, one beyond ASCII as \u{...}, which a lone byte never reads as.
void appendEscape(std::string& out, char32_t c) {
    switch (c) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    if (c < 0x80) return appendByte(out, static_cast<unsigned char>(c));
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
    out += escape;
}

std::string escaped(std::string_view text, bool quoting) {
    std::string out;
    out.reserve(text.size() + 2);
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t c = *bytes;
        utf8proc_ssize_t length = 1;  // ASCII, most of any path, needs no decoding
        if (c >= 0x80) length = utf8proc_iterate(bytes, remaining, &c);
        if (length <= 0) {
            appendByte(out, *bytes);  // not UTF-8
            length = 1;
        } else if (isControl(static_cast<char32_t>(c))) {
            appendEscape(out, static_cast<char32_t>(c));
        } else if (quoting && (c == '"' || c == '\\')) {
            (out += '\\') += static_cast<char>(c);
        } else {
            out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        }
        bytes += length;
        remaining -= length;
    }
    return out;
}

}  // namespace

std::string quoted(std::string_view name) { return '"' + escaped(name, true) + '"'; }

std::string printable(std::string_view text) { return escaped(text, false); }

}  // namespace drovane::OutsideText
