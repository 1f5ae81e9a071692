#pragma once
// Texts as search compares them, many in one buffer: each lower-cased (the Unicode mapping, whatever the locale),
// in NFC and read as user-perceived characters (grapheme clusters; bytes that are not UTF-8 read as U+FFFD).
//
// The characters' bytes lie back to back, with a mark on every byte that starts a character, so byte search
// stands in for search over characters: a match counts when it begins and ends where characters begin and cuts the
// text into the same characters as the text searched for. Most texts are ASCII, where every byte is a character of
// its own and the marks need not be read; `multiByteCharacters` tells a caller when that holds.
//
// Built once and then only read: any number of threads may read one store.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace drovane {

class FoldedTexts {
  public:
    // Where one text lies in the store.
    struct Span {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    // Folds `text` and appends it.
    Span append(std::string_view text);
    // The runs of characters of `text` between characters whose first code point is a separator; empty runs are
    // dropped, so separators at either end or side by side yield nothing.
    std::vector<Span> split(Span text, bool (*isSeparator)(char32_t)) const;

    std::string_view bytes(Span text) const { return std::string_view(bytes_).substr(text.offset, text.length); }
    std::string_view bytes() const { return bytes_; }
    // True where a character begins; the offset just past the last byte counts as one.
    bool startsCharacter(size_t offset) const { return offset >= starts_.size() || starts_[offset]; }
    // How many characters of more than one byte were appended so far: a caller compares the counts before and
    // after its texts to know whether bytes and characters are the same in them.
    size_t multiByteCharacters() const { return multiByteCharacters_; }

    // Room for `bytes` bytes of texts, so that appending them does not move the store; shrinkToFit gives back
    // what is left over once every text is in.
    void reserve(size_t bytes);
    void shrinkToFit();
    // Overwrites every folded text with zeros and empties the store.
    void wipe();

    // A folded text to look for in a store: its bytes, where its characters begin, and masks of the bytes it
    // holds (bit b % 64 for every byte b), which tell early that a text lacking one of them cannot hold it.
    struct Needle {
        std::string bytes;
        std::vector<bool> starts;  // one per byte and one past the end
        bool singleByteCharacters;
        uint64_t bytesPresent;
        uint64_t firstBytePresent;  // the bit of the first byte alone
    };
    Needle needle(Span text) const;
    // The mask of Needle::bytesPresent over any bytes.
    static uint64_t bytesPresent(std::string_view bytes);

    // Looks for one needle in texts of this store, character by character. `singleByteCharacters` says that
    // every character of the texts searched is one byte (see multiByteCharacters), which spares reading marks.
    class Finder {
      public:
        Finder(const FoldedTexts& store, const Needle& needle, bool singleByteCharacters)
            : store_(store),
              needle_(needle),
              bytesAreCharacters_(singleByteCharacters && needle.singleByteCharacters) {}

        // The text begins with the needle.
        bool beginsWith(Span text) const { return needle_.bytes.size() <= text.length && matchesAt(text.offset); }
        // The needle occurs anywhere in the text.
        bool contains(Span text) const;
        // The text holds a full stop, as a character of its own, immediately followed by the needle.
        bool containsAfterFullStop(Span text) const;
        // The needle's characters occur in the text in the same order, not necessarily adjacent (one greedy pass).
        bool occursInOrder(Span text) const;

      private:
        // The needle's bytes stand at `offset` and cut the text there into the same characters as the needle.
        bool matchesAt(size_t offset) const {
            const std::string& wanted = needle_.bytes;
            const char* here = store_.bytes_.data() + offset;
            // Most candidates fail on the first byte, which is cheaper to test here than in a library call.
            if (!wanted.empty() &&
                (here[0] != wanted[0] || std::memcmp(here + 1, wanted.data() + 1, wanted.size() - 1) != 0))
                return false;
            return bytesAreCharacters_ || cutsAlike(offset);
        }
        // Characters begin at the same places in the text at `offset` as in the needle.
        bool cutsAlike(size_t offset) const;

        const FoldedTexts& store_;
        const Needle& needle_;
        const bool bytesAreCharacters_;
    };

  private:
    void appendCharacter(std::string_view character);

    std::string bytes_;
    std::vector<bool> starts_;  // one per byte of bytes_
    size_t multiByteCharacters_ = 0;
};

}  // namespace drovane
