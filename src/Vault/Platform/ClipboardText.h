#pragma once
// The text another program offers on the clipboard, in the PRIMARY selection (what a middle click pastes on X11) or
// where its drag was dropped, fetched on an X connection of its own (X11SelectionReader): so that a paste or a drop
// never holds the window while the owner takes its time, as Qt does, for up to 5 s a wait and for as long as the owner
// trickles its text. Any thread, X11 only. The text may be a password: its bytes are wiped when they go.

#include <QString>
#include <cstddef>
#include <stop_token>

#include "Platform/PageBlock.h"
#include "Platform/X11SelectionReader.h"

namespace drovane::ClipboardText {

// Longer text is not pasted: far more than any field takes (a line edit holds 32,767 characters).
inline constexpr size_t mostBytes = size_t(4) << 20;

struct Text {
    enum class Outcome {
        read,          // `bytes` holds `size` bytes of text
        none,          // nothing owns the selection, or its owner offers no text
        tooLarge,      // longer than mostBytes
        tooManyTypes,  // the owner offers more types than are looked through (X11SelectionReader::mostTargets)
        ownerSilent,   // the owner stopped answering, or went away, before it had sent the text it offers
        cancelled,     // the caller cancelled
    };
    Outcome outcome = Outcome::none;
    PageBlock bytes;
    size_t size = 0;
    bool latin1 = false;  // ISO 8859-1 (X11's STRING), else UTF-8
};

// The selection's text, in the first form it offers of UTF-8 (UTF8_STRING, text/plain;charset=utf-8, text/plain)
// and Latin-1 (STRING), found among all the types the owner offers. Ends early, cancelled, once `cancel` asks: the
// fetch's X connection and thread are given back before this returns.
Text take(X11SelectionReader::Selection selection, std::stop_token cancel);
// The same of the text a drop offers, found among the types its source named.
Text takeDropped(const DropOffer& drop, std::stop_token cancel);

// Whether `type` (an X11 type or a MIME type) is one of the forms of text looked for.
bool isText(const QString& type);

}  // namespace drovane::ClipboardText
