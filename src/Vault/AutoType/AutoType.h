#pragma once
// Auto-type: puts a value (a user name or a secret) into the field that has the keyboard focus in another
// application. When the application shows its focused element through the desktop's accessibility interface
// (AccessibleFocus, AT-SPI in the program), the value is set as that element's text and read back; otherwise, or
// when that does not take, it is typed as key events while the application is in front (X11KeyTyper, through the
// XTEST extension). Nothing is restored afterwards: the clipboard is never touched and the target stays in front
// with its field changed.

#include <string>

#include "AutoType/AccessibleElement.h"
#include "AutoType/AccessibleFocus.h"
#include "AutoType/AutoTypeError.h"
#include "Session/ApplicationWorkspace.h"

namespace drovane::AutoType {

enum class Method {
    accessibility,  // the value was set as the focused element's text and read back (a password field: set)
    keystrokes,     // the value was typed as key events
};

// What auto-type needs, for the settings to show where other systems would offer a permission to grant.
inline constexpr const char* requirementText =
    "Auto-type types into other applications through the X11 XTEST extension. Log in to an X11 (Xorg) session to "
    "use it; a Wayland session does not let one program type into another.";

// Whether this desktop lets auto-type type into other applications: an X11 display with the XTEST and XKB
// extensions.
bool isAvailable();

// Gives back the spare keys of the keyboard map that auto-type lent and no window may still read: this run's, and
// whatever runs of the program that have ended (a quit, a crash, an update's relaunch) left lent on this display. Keys
// a window that is still open may read later stay lent until it has gone. The program calls it when it starts and when
// it quits; every typing does it too. Nothing happens without an X display.
void giveBackLentKeys();

// Types `text` (UTF-8) into `application`:
//  1. Throws notTrusted when the desktop does not offer auto-type (the target is not touched), failed when the text
//     is not valid UTF-8 or holds a control character other than tab and line breaks (nothing is touched either).
//  2. Activates the application and waits up to 10 times 30 ms for it to be in front; throws
//     targetNotFrontmost(name) when it is not.
//  3. When the application exposes itself to the accessibility interface, takes its focused element, waiting up to
//     10 times 30 ms for the application to show one after its activation. No focused element, or one that is not a
//     text field (isTextElement), throws noTextField(name) and types nothing; a text field takes the value through
//     setValueAndVerify, and the result is Method::accessibility. When the application does not expose itself (or
//     the desktop has no accessibility interface), or the field does not take the value, the value is typed:
//  4. Throws secureInput when another program holds the keyboard. Types the text one user-perceived character (a
//     base with its combining marks) at a time, each code point as one key, checking before each character that the
//     application is still in front; when it has left, throws targetNotFrontmost(name) if nothing had been typed
//     yet, else partiallyTyped(name). What arrives is exactly the text, or typing stops with failed before the first
//     character it cannot be sure of (X11KeyTyper): a window that reads its keys late must show it has read them
//     before a key lent to a missing character changes. No character is ever sent twice, and a failed call is never
//     continued or repeated by auto-type itself. The result is Method::keystrokes.
// The name is the application's name, else its desktop-file id, else "the app". A call made while another is typing
// throws failed and types nothing. Blocks the calling thread for the waits and about 4 ms per character: call it
// from a worker thread.
Method type(const std::string& text, const RunningApplication& application);
// The same through another workspace (a wrapper that watches or steers it, in tests), and through another
// accessibility interface too.
Method type(const std::string& text, const RunningApplication& application, ApplicationWorkspace& workspace);
Method type(const std::string& text, const RunningApplication& application, ApplicationWorkspace& workspace,
            AccessibleFocus& focus);

// Whether an element counts as a text field, the first rule that answers:
//  1. a text, password or entry field, a terminal (typed into, never set), and an editable combo box: yes;
//  2. an element whose text cannot be replaced: no;
//  3. a label, document or group: yes exactly when it has a text caret (an editable region of a web page);
//  4. anything else: yes exactly when it offers its content as text.
bool isTextElement(const AccessibleElement::Traits& traits);

// Replaces the element's text with `text` ("\r\n" and "\r" as "\n", as typing them would) and checks it took:
// false when its text cannot be replaced (a terminal's never is) or the element refuses; true at once for a
// password field, which does not show its text; otherwise true exactly when the text reads back the same
// (canonically equivalent Unicode counts as the same). A field that took the value but reads back something else
// gets its earlier text back, so that keys typed next do not add to the value.
bool setValueAndVerify(AccessibleElement& element, const std::string& text);

}  // namespace drovane::AutoType
