#pragma once
// Text that came from outside the program (a path another process chose, a name a peer sent), made fit for a log
// line or a message: it never breaks the line, steers a terminal or reorders what follows it. Characters that would
// are written as escapes: C0 and C1 controls and DEL (`\n`, `\r`, `\t`, `\x1b`, `\u{85}`), the line and paragraph
// separators and the bidirectional controls (`\u{2028}`, `\u{202e}`), and every byte that is not part of valid UTF-8
// (`\xff`). Everything else stands as it came. Pure functions; any thread.

#include <string>
#include <string_view>

namespace drovane::OutsideText {

// `name` in double quotes, for a message that names it: the escapes above, and `"` and `\` escaped too, so that
// the quoted text reads back as exactly the name.
std::string quoted(std::string_view name);

// `text` with the escapes above and nothing else changed, backslashes and quotes included: a line about to be logged
// or shown that may hold outside text. Text that needs none (one that quoted() made, say) comes back unchanged.
std::string printable(std::string_view text);

}  // namespace drovane::OutsideText
