#include "AutoType/AutoType.h"

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "AutoType/X11KeyTyper.h"
#include "Bytes.h"
#include "Model/CanonicalText.h"
#include "Platform/DesktopAccessibility.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "Unicode.h"

namespace drovane::AutoType {
namespace {

constexpr int frontmostPolls = 10;
constexpr auto frontmostPollInterval = std::chrono::milliseconds(30);
constexpr auto pauseAfterCharacter = std::chrono::milliseconds(4);

// Set while a value is being typed: a second typing at the same time would interleave its keys with the first.
std::atomic<bool> typing = false;

struct TypingClaim {
    TypingClaim() {
        if (typing.exchange(true)) throw AutoTypeError::failed("another value is being typed");
    }
    ~TypingClaim() { typing = false; }
};

std::string nameOf(const RunningApplication& application) {
    if (!application.name.empty()) return application.name;
    if (!application.desktopID.empty()) return application.desktopID;
    return "the app";
}

// The text's user-perceived characters, each as its code points; wiped by the destructor.
struct Characters {
    std::vector<std::u32string> list;
    ~Characters() {
        for (std::u32string& character : list) sodium_memzero(character.data(), character.size() * sizeof(char32_t));
    }
};

Characters charactersOf(const std::string& text) {
    if (!Unicode::isValid(text)) throw AutoTypeError::failed("the value is not valid text");
    Characters characters;
    std::vector<std::string> clusters = Unicode::graphemes(text);
    // Room for all at once: a list that grows moves its characters and gives back the block that held them unwiped.
    characters.list.reserve(clusters.size());
    for (std::string& cluster : clusters) {
        characters.list.push_back(Unicode::codePoints(cluster));
        wipe(cluster);
    }
    for (const std::u32string& character : characters.list) {
        for (char32_t c : character) {
            if (!X11KeyTyper::canType(c))
                throw AutoTypeError::failed("the value holds a character that cannot be typed");
        }
    }
    return characters;
}

bool isFrontmost(ApplicationWorkspace& workspace, const RunningApplication& application) {
    const auto frontmost = workspace.frontmostApplication();
    return frontmost && frontmost->isSameApplication(application);
}

// A value that holds a secret, wiped when it goes.
struct WipedText {
    std::string text;
    ~WipedText() { wipe(text); }
};

// Line breaks as typing them gives them: Return is "\n".
std::string withTypedLineBreaks(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            result += text[i];
        } else {
            result += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return result;
}

// The focused element of an application that exposes itself, waited for: the application learns it is active from
// the window manager a moment after the window is in front, and only then names its focused element.
std::unique_ptr<AccessibleElement> focusedElement(AccessibleFocus& focus, const RunningApplication& application) {
    for (int poll = 0;; ++poll) {
        if (std::unique_ptr<AccessibleElement> element = focus.focusedElement(application.processID)) return element;
        if (poll + 1 >= frontmostPolls) return nullptr;
        std::this_thread::sleep_for(frontmostPollInterval);
    }
}

}  // namespace

bool isTextElement(const AccessibleElement::Traits& traits) {
    using Role = AccessibleElement::Role;
    switch (traits.role) {
        case Role::text:
        case Role::passwordText:
        case Role::entry:
        case Role::terminal:
            return true;
        case Role::comboBox:
            if (traits.editable) return true;
            break;
        default:
            break;
    }
    if (!traits.editable) return false;
    switch (traits.role) {
        case Role::staticText:
        case Role::document:
        case Role::group:
            return traits.hasCaret;
        default:
            return traits.hasText;
    }
}

bool setValueAndVerify(AccessibleElement& element, const std::string& text) {
    const AccessibleElement::Traits traits = element.traits();
    // A terminal's text is its screen, not a field: what it should receive is typed.
    if (!traits.editable || traits.role == AccessibleElement::Role::terminal) return false;
    const WipedText before{traits.role == AccessibleElement::Role::passwordText ? "" : element.text().value_or("")};
    const WipedText value{withTypedLineBreaks(text)};
    if (!element.setText(value.text)) return false;
    // A password field shows no text to read back.
    if (traits.role == AccessibleElement::Role::passwordText) return true;
    const WipedText readBack{element.text().value_or("")};
    if (!readBack.text.empty() && CanonicalText::equal(readBack.text, value.text)) return true;
    element.setText(before.text);
    return false;
}

bool isAvailable() { return X11KeyTyper::isAvailable() && X11ApplicationWorkspace::shared().isAvailable(); }

void giveBackLentKeys() { X11KeyTyper::giveBackLentKeys(); }

Method type(const std::string& text, const RunningApplication& application) {
    return type(text, application, X11ApplicationWorkspace::shared());
}

Method type(const std::string& text, const RunningApplication& application, ApplicationWorkspace& workspace) {
    return type(text, application, workspace, DesktopAccessibility::shared());
}

Method type(const std::string& text, const RunningApplication& application, ApplicationWorkspace& workspace,
            AccessibleFocus& focus) {
    const TypingClaim claim;
    if (!workspace.isAvailable() || !X11KeyTyper::isAvailable()) throw AutoTypeError::notTrusted();
    const std::string name = nameOf(application);
    const Characters characters = charactersOf(text);

    workspace.activate(application);  // whether it worked shows in the wait
    for (int poll = 0; poll < frontmostPolls && !isFrontmost(workspace, application); ++poll)
        std::this_thread::sleep_for(frontmostPollInterval);
    const auto frontmost = workspace.frontmostApplication();
    if (!frontmost || !frontmost->isSameApplication(application)) throw AutoTypeError::targetNotFrontmost(name);

    // Keys are only for programs that show nothing to the accessibility interface: one that does, yet names no
    // focused text field, would get a secret typed at whatever its keyboard reaches (a button, a shortcut).
    if (frontmost->processID != 0 && focus.exposes(frontmost->processID)) {
        const std::unique_ptr<AccessibleElement> element = focusedElement(focus, *frontmost);
        if (!element || !isTextElement(element->traits())) throw AutoTypeError::noTextField(name);
        if (setValueAndVerify(*element, text)) return Method::accessibility;
    }

    X11KeyTyper typer(characters.list, frontmost->window);
    if (typer.keyboardHeldElsewhere()) throw AutoTypeError::secureInput(std::nullopt);
    typer.releaseHeldModifiers();
    while (typer.typedCount() < characters.list.size()) {
        if (!isFrontmost(workspace, application)) {
            if (typer.typedCount() == 0) throw AutoTypeError::targetNotFrontmost(name);
            throw AutoTypeError::partiallyTyped(name);
        }
        typer.typeNext();
        std::this_thread::sleep_for(pauseAfterCharacter);
    }
    typer.finish();
    return Method::keystrokes;
}

}  // namespace drovane::AutoType
