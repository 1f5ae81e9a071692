#pragma once
// Writes JSON text straight into one byte buffer, exactly as JSONCoding::encode writes the same values: for large
// documents saved often (the manifest, the sync state), which must not build a JSON tree each time. The caller
// writes members in key order, as the library's sorted objects do.

#include <cstdint>
#include <string_view>

#include "Bytes.h"

namespace drovane {

class JSONTextWriter {
  public:
    // Room for `capacity` bytes up front; more is made as needed.
    explicit JSONTextWriter(size_t capacity);

    // `text` as it stands: punctuation and member names known to need no escaping.
    void raw(std::string_view text);
    void raw(char c);
    // `text` as a JSON string. Printable ASCII other than the quote and the backslash is written as it stands;
    // anything else goes through the JSON library, which escapes it and throws on text that is not UTF-8.
    void string(std::string_view text);
    void number(uint64_t value);

    // The text written, with at least the capacity asked for.
    Bytes take() &&;

  private:
    // Room for `count` more bytes, where they go.
    uint8_t* room(size_t count);

    Bytes out_;
    size_t used_ = 0;
};

}  // namespace drovane
