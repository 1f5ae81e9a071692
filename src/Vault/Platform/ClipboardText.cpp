#include "Platform/ClipboardText.h"

#include <algorithm>
#include <memory>

#include "Platform/ThreadOfItsOwn.h"

namespace drovane::ClipboardText {

namespace {

using Outcome = X11SelectionReader::Outcome;

// What the system's tools (top -H, /proc/<pid>/task/<tid>/comm) call the thread that fetches the text.
constexpr char threadName[] = "clipboard text";

constexpr struct {
    const char* type;
    bool latin1;
} textTypes[] = {{"UTF8_STRING", false}, {"text/plain;charset=utf-8", false}, {"text/plain", false}, {"STRING", true}};

Text with(Text::Outcome outcome) {
    Text text;
    text.outcome = outcome;
    return text;
}

// What a call that brought no text comes to; `tooLarge` is what a too long answer is.
Text::Outcome unread(Outcome outcome, Text::Outcome tooLarge = Text::Outcome::tooLarge) {
    switch (outcome) {
        case Outcome::silent:
            return Text::Outcome::ownerSilent;
        case Outcome::cancelled:
            return Text::Outcome::cancelled;
        case Outcome::tooLarge:
            return tooLarge;
        case Outcome::read:
        case Outcome::refused:
            break;
    }
    return Text::Outcome::none;
}

Text fetch(const std::unique_ptr<X11SelectionReader>& reader, const std::stop_token& cancel) {
    if (!reader) return with(Text::Outcome::none);
    const X11SelectionReader::Targets targets = reader->targets(cancel);
    if (targets.outcome != Outcome::read) return with(unread(targets.outcome, Text::Outcome::tooManyTypes));
    for (const auto& [type, latin1] : textTypes) {
        if (std::find(targets.names.begin(), targets.names.end(), type) == targets.names.end()) continue;
        X11SelectionReader::Data data = reader->read(type, mostBytes, cancel);
        if (data.outcome == Outcome::refused) continue;  // another form may still come
        if (data.outcome != Outcome::read) return with(unread(data.outcome));
        Text text = with(Text::Outcome::read);
        text.bytes = std::move(data.bytes);
        text.size = data.size;
        text.latin1 = latin1;
        return text;
    }
    return with(Text::Outcome::none);
}

}  // namespace

// The X library's reply that carried the text is freed unwiped: on a thread that ends, it is filled as it goes.
Text take(X11SelectionReader::Selection selection, std::stop_token cancel) {
    return ThreadOfItsOwn::run(threadName, X11SelectionReader::threadStackBytes,
                               [selection, &cancel] { return fetch(X11SelectionReader::open(selection), cancel); });
}

Text takeDropped(const DropOffer& drop, std::stop_token cancel) {
    return ThreadOfItsOwn::run(threadName, X11SelectionReader::threadStackBytes,
                               [&drop, &cancel] { return fetch(X11SelectionReader::open(drop), cancel); });
}

bool isText(const QString& type) {
    return std::any_of(std::begin(textTypes), std::end(textTypes),
                       [&](const auto& textType) { return type == QLatin1String(textType.type); });
}

}  // namespace drovane::ClipboardText
