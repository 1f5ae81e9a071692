#pragma once
// Auto-type: puts a value (a user name or a secret) into the field that has the keyboard focus in another
// application, by typing it as key events while that application is in front. Nothing is restored afterwards: the
// clipboard is never touched and the target stays in front with its field changed.
//
// On X11 the keys go out through the XTEST extension (X11KeyTyper). There is no counterpart of setting a field's
// value through an accessibility interface, so every value is typed and the result is always Method::keystrokes.

#include <string>

#include "AutoType/AutoTypeError.h"
#include "Session/ApplicationWorkspace.h"

namespace drovane::AutoType {

enum class Method {
    accessibility,  // the value was set on the focused element (not offered on X11)
    keystrokes,     // the value was typed as key events
};

// What auto-type needs, for the settings to show where other systems would offer a permission to grant.
inline constexpr const char* requirementText =
    "Auto-type types into other applications through the X11 XTEST extension. Log in to an X11 (Xorg) session to "
    "use it; a Wayland session does not let one program type into another.";

// Whether this desktop lets auto-type type into other applications: an X11 display with the XTEST and XKB
// extensions.
bool isAvailable();

// Types `text` (UTF-8) into `application`:
//  1. Throws notTrusted when the desktop does not offer auto-type (the target is not touched), failed when the text
//     is not valid UTF-8 or holds a control character other than tab and line breaks (nothing is touched either).
//  2. Activates the application and waits up to 10 times 30 ms for it to be in front; throws
//     targetNotFrontmost(name) when it is not, and secureInput when another program holds the keyboard.
//  3. Types the text one user-perceived character (a base with its combining marks) at a time, each code point as
//     one key, checking before each character that the application is still in front; when it has left, throws
//     targetNotFrontmost(name) if nothing had been typed yet, else partiallyTyped(name). No character is ever sent
//     twice, and a failed call is never continued or repeated by auto-type itself.
// The name is the application's name, else its desktop-file id, else "the app". A call made while another is typing
// throws failed and types nothing. Blocks the calling thread for the waits and about 4 ms per character: call it
// from a worker thread.
Method type(const std::string& text, const RunningApplication& application);
// The same through another workspace (a wrapper that watches or steers it, in tests).
Method type(const std::string& text, const RunningApplication& application, ApplicationWorkspace& workspace);

}  // namespace drovane::AutoType
