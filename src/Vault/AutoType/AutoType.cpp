#include "AutoType/AutoType.h"

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "AutoType/X11KeyTyper.h"
#include "Bytes.h"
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
    for (std::string& cluster : Unicode::graphemes(text)) {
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

}  // namespace

bool isAvailable() { return X11KeyTyper::isAvailable() && X11ApplicationWorkspace::shared().isAvailable(); }

Method type(const std::string& text, const RunningApplication& application) {
    return type(text, application, X11ApplicationWorkspace::shared());
}

Method type(const std::string& text, const RunningApplication& application, ApplicationWorkspace& workspace) {
    const TypingClaim claim;
    if (!workspace.isAvailable() || !X11KeyTyper::isAvailable()) throw AutoTypeError::notTrusted();
    const std::string name = nameOf(application);
    const Characters characters = charactersOf(text);

    workspace.activate(application);  // whether it worked shows in the wait
    for (int poll = 0; poll < frontmostPolls && !isFrontmost(workspace, application); ++poll)
        std::this_thread::sleep_for(frontmostPollInterval);
    const auto frontmost = workspace.frontmostApplication();
    if (!frontmost || !frontmost->isSameApplication(application)) throw AutoTypeError::targetNotFrontmost(name);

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
