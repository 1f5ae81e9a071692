#include <gtest/gtest.h>

#include "OutsideText.h"

using namespace drovane;

// What a program may put in a path or a name, and how a message shows it: on one line, nothing a terminal acts on,
// every byte accounted for.
TEST(OutsideText, EscapesWhatBreaksALineOrSteersATerminal) {
    struct Case {
        const char* name;
        std::string text;
        std::string quoted;
        std::string printable;
    };
    const Case cases[] = {
        {"a plain path", "/usr/lib/chromium/chromium", "\"/usr/lib/chromium/chromium\"", "/usr/lib/chromium/chromium"},
        {"letters beyond ASCII stand", "/home/zoë/日本/🙂", "\"/home/zoë/日本/🙂\"",
         "/home/zoë/日本/🙂"},
        {"a forged second line", "/tmp/x\ndrovane.bridge: served\r", "\"/tmp/x\\ndrovane.bridge: served\\r\"",
         "/tmp/x\\ndrovane.bridge: served\\r"},
        {"a terminal's title and a cleared screen", "/tmp/\x1b]0;owned\x07\x1b[2J",
         "\"/tmp/\\x1b]0;owned\\x07\\x1b[2J\"", "/tmp/\\x1b]0;owned\\x07\\x1b[2J"},
        {"tab, DEL and C1 controls", "a\tb\x7f\xc2\x85\xc2\x9b", "\"a\\tb\\x7f\\u{85}\\u{9b}\"",
         "a\\tb\\x7f\\u{85}\\u{9b}"},
        {"line separators and a right-to-left override", "a\u2028b\u2029c\u202Egpj.exe",
         "\"a\\u{2028}b\\u{2029}c\\u{202e}gpj.exe\"", "a\\u{2028}b\\u{2029}c\\u{202e}gpj.exe"},
        {"bytes that are not UTF-8", "/tmp/\xff\xfe/\xc3(/\xed\xa0\x80", "\"/tmp/\\xff\\xfe/\\xc3(/\\xed\\xa0\\x80\"",
         "/tmp/\\xff\\xfe/\\xc3(/\\xed\\xa0\\x80"},
        {"a NUL", std::string("a\0b", 3), "\"a\\x00b\"", "a\\x00b"},
        {"quotes and backslashes", "say \"\\n\"", "\"say \\\"\\\\n\\\"\"", "say \"\\n\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutsideText::quoted(c.text), c.quoted);
        EXPECT_EQ(OutsideText::printable(c.text), c.printable);
        // Once made safe, text passes unchanged.
        EXPECT_EQ(OutsideText::printable(c.quoted), c.quoted);
    }
}
