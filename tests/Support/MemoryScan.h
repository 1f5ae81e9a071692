#pragma once
// Looks through the test's own process memory for bytes a secret left behind: the heap and every private
// anonymous mapping that can be written (the allocator's arenas, large blocks, thread stacks), read through
// /proc/self/mem so that a page that cannot be read is skipped rather than fatal. The main thread's stack, where
// the needle itself lies, and the program's own files (code and constants) are not searched.
//
// Freed blocks keep most of their bytes, but the allocator writes its own pointers over the first 16 of them: look
// for a part of a secret that lies further in (see tailOf).

#include <string>
#include <string_view>
#include <vector>

namespace drovane::test {

enum class Encoding { utf8, utf16, utf32 };
inline constexpr Encoding allEncodings[] = {Encoding::utf8, Encoding::utf16, Encoding::utf32};
// "UTF-8", "UTF-16", "UTF-32".
const char* nameOf(Encoding encoding);

// The places (as "<mapping> + <offset>") where the ASCII `needle` occurs in `encoding` (UTF-16 as Qt's strings keep
// text, UTF-32 as code points are kept while text is cut or case-mapped); empty when nowhere. The needle must itself
// lie outside the memory searched (a string literal, say); the search keeps its working copies in a mapping it leaves
// out.
std::vector<std::string> findInMemory(std::string_view needle, Encoding encoding = Encoding::utf8);
// The places where the ASCII `needle`'s characters occur one every `stride` bytes, each in UTF-16, whatever lies
// between them: how a list of records keeps text one character per record (Qt's line edit keeps each character
// typed in an entry of its undo history). A stride of 2 is the plain UTF-16 search.
std::vector<std::string> findSpacedInMemory(std::string_view needle, size_t stride);
// The last `length` bytes of `text`.
std::string_view tailOf(std::string_view text, size_t length);

}  // namespace drovane::test
