/*
 * Appends many texts, lower-cased and NFC-normalized, into one shared byte buffer and returns each
 * one as a Span of offset and byte length. A parallel flag per byte records where a user-perceived
 * character (grapheme) begins. split cuts a span into pieces at separator characters. A Needle
 * copies one span's bytes and character starts, plus byte-presence masks. A Finder then matches
 * the Needle only where the store's character boundaries line up with the needle's own, so a
 * search never matches half of a character.
 */
#include "Search/FoldedTexts.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "Bytes.h"
#include "Model/CanonicalText.h"
#include "Unicode.h"

namespace drovane {

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLowercased(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The character's first code point, as a reader sees a base letter with its marks.
char32_t leadingCodePoint(std::string_view character) {
    auto first = static_cast<unsigned char>(character.front());
    if (first < 0x80) return first;
    std::u32string points = Unicode::codePoints(character);
    return points.empty() ? U'\0' : points.front();
}

}  // namespace

FoldedTexts::Span FoldedTexts::append(std::string_view text) {
    // Offsets are 32-bit: an index over four gigabytes of titles and hosts is not a case to serve.
    if (bytes_.size() + text.size() * 4 > std::numeric_limits<uint32_t>::max())
        throw std::length_error("search texts too long");
    Span span{static_cast<uint32_t>(bytes_.size()), 0};
    if (isASCII(text)) {
        // Lower-casing and NFC leave ASCII ASCII, and each byte is a character of its own except CR LF.
        for (size_t i = 0; i < text.size(); ++i) {
            // CR LF is a single grapheme, so it goes in as one two-byte character rather than two.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                appendCharacter(text.substr(i, 2));
                ++i;
            } else {
                bytes_.push_back(asciiLowercased(text[i]));
                starts_.push_back(true);
            }
        }
    } else {
        // Lower-cases first, then normalizes, then cuts into graphemes, so each grapheme of the
        // folded text becomes one character of the store.
        for (const std::string& character :
             Unicode::graphemes(CanonicalText::normalized(CanonicalText::lowercased(text))))
            appendCharacter(character);
    }
    // The length is that of the folded bytes, which may differ from text.size().
    span.length = static_cast<uint32_t>(bytes_.size() - span.offset);
    return span;
}

void FoldedTexts::appendCharacter(std::string_view character) {
    bytes_.append(character);
    starts_.push_back(true);
    // Only the first byte of a character starts it: a two-byte "é" adds true, false.
    starts_.insert(starts_.end(), character.size() - 1, false);
    if (character.size() > 1) ++multiByteCharacters_;
}

std::vector<FoldedTexts::Span> FoldedTexts::split(Span text, bool (*isSeparator)(char32_t)) const {
    std::vector<Span> pieces;
    Span piece{text.offset, 0};
    // Computed in size_t so that offset plus length cannot wrap in 32 bits.
    const size_t end = size_t{text.offset} + text.length;
    for (size_t at = text.offset; at < end;) {
        size_t next = at + 1;
        while (!startsCharacter(next)) ++next;
        // A character is judged by its leading code point, so a separator carrying a combining
        // mark still separates.
        if (isSeparator(leadingCodePoint(std::string_view(bytes_).substr(at, next - at)))) {
            if (piece.length > 0) pieces.push_back(piece);
            // Runs of separators, or separators at either end, yield no empty pieces: "a  b" gives
            // just "a" and "b".
            piece = Span{static_cast<uint32_t>(next), 0};
        } else {
            piece.length += static_cast<uint32_t>(next - at);
        }
        at = next;
    }
    if (piece.length > 0) pieces.push_back(piece);
    return pieces;
}

void FoldedTexts::reserve(size_t bytes) {
    bytes_.reserve(bytes);
    starts_.reserve(bytes);
}

void FoldedTexts::wipe() {
    drovane::wipe(bytes_);
    bytes_.clear();
    starts_.clear();
    multiByteCharacters_ = 0;
}

void FoldedTexts::shrinkToFit() {
    bytes_.shrink_to_fit();
    starts_.shrink_to_fit();
}

FoldedTexts::Needle FoldedTexts::needle(Span text) const {
    Needle needle{std::string(bytes(text)), {}, true, 0, 0};
    needle.starts.reserve(size_t{text.length} + 1);
    // Holds length + 1 flags, the last for the byte just after the needle, so a match must also
    // end where a character ends.
    for (size_t i = 0; i <= text.length; ++i) needle.starts.push_back(startsCharacter(size_t{text.offset} + i));
    needle.singleByteCharacters = std::all_of(needle.starts.begin(), needle.starts.end(), [](bool s) { return s; });
    needle.bytesPresent = bytesPresent(needle.bytes);
    needle.firstBytePresent = bytesPresent(std::string_view(needle.bytes).substr(0, 1));
    return needle;
}

uint64_t FoldedTexts::bytesPresent(std::string_view bytes) {
    uint64_t present = 0;
    // One bit per byte value mod 64: 'a' (97) and 0xE1 (225) share bit 33. The mask can show that
    // a byte is absent, but never prove that it is present.
    for (char c : bytes) present |= uint64_t{1} << (static_cast<unsigned char>(c) % 64);
    return present;
}

bool FoldedTexts::Finder::cutsAlike(size_t offset) const {
    // Every flag, from the first byte through the one past the end, must agree, so a match begins,
    // ends and is cut inside exactly like the needle.
    for (size_t i = 0; i <= needle_.bytes.size(); ++i)
        if (store_.startsCharacter(offset + i) != needle_.starts[i]) return false;
    return true;
}

bool FoldedTexts::Finder::contains(Span text) const {
    std::string_view bytes = store_.bytes(text);
    // The next search starts one byte on, so overlapping occurrences are each tried.
    for (size_t at = bytes.find(needle_.bytes); at != std::string_view::npos; at = bytes.find(needle_.bytes, at + 1))
        if (matchesAt(text.offset + at)) return true;
    return false;
}

bool FoldedTexts::Finder::containsAfterFullStop(Span text) const {
    std::string_view bytes = store_.bytes(text);
    for (size_t dot = bytes.find('.'); dot != std::string_view::npos; dot = bytes.find('.', dot + 1)) {
        size_t after = dot + 1;
        // Once the bytes after this dot are fewer than the needle, no later dot can fit it either.
        if (after + needle_.bytes.size() > bytes.size()) return false;
        // Both checks together require the dot to be a character of its own, not part of a
        // grapheme with marks.
        if (!store_.startsCharacter(text.offset + dot) || !store_.startsCharacter(text.offset + after)) continue;
        if (matchesAt(text.offset + after)) return true;
    }
    return false;
}

bool FoldedTexts::Finder::occursInOrder(Span text) const {
    std::string_view bytes = store_.bytes(text);
    const std::string& wanted = needle_.bytes;
    size_t found = 0;  // bytes of the needle found so far; always where one of its characters begins
    // When every byte is a character, a plain byte subsequence test is enough: "ac" occurs in
    // order in "abc".
    if (bytesAreCharacters_) {
        for (size_t i = 0; i < bytes.size() && found < wanted.size(); ++i)
            if (bytes[i] == wanted[found]) ++found;
        return found == wanted.size();
    }
    for (size_t at = 0; at < bytes.size() && found < wanted.size();) {
        size_t next = at + 1;
        while (!store_.startsCharacter(text.offset + next)) ++next;
        size_t wantedNext = found + 1;
        while (!needle_.starts[wantedNext]) ++wantedNext;
        // A character of the text matches only if it has the same byte length and bytes as the
        // next needle character; found then moves to where the following needle character begins.
        if (next - at == wantedNext - found && bytes.compare(at, next - at, wanted, found, next - at) == 0)
            found = wantedNext;
        at = next;
    }
    return found == wanted.size();
}

}  // namespace drovane
