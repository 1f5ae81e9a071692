#pragma once
// The shortcut a key press makes, for the shortcut recorder. Labels are the toolkit's own names of keys and
// modifiers (QKeySequence's native text: "Ctrl+Alt+Space", "Meta+Ctrl+Alt+Shift+K").

#include <QString>
#include <optional>

#include "QuickAccess/Shortcut.h"

class QKeyEvent;

namespace drovane::ShortcutKeyEvent {

// Whether the event's key is a modifier or lock key itself (Ctrl, Shift, Alt, AltGr, Meta, Super, Hyper, Caps Lock,
// Num Lock, Scroll Lock): pressed alone it begins a combination rather than ending one.
bool isModifierKey(const QKeyEvent& event);

// The shortcut of a key press. None unless Ctrl, Alt or Meta is held (Shift alone would take ordinary typing), for a
// modifier key itself, and for an event that does not name its X11 keysym (nativeVirtualKey). Otherwise keyCode is
// that keysym, modifiers the bits of the held Ctrl, Shift, Alt and Meta, and label the toolkit's names of those
// modifiers followed by keyName(event).
std::optional<Shortcut> shortcut(const QKeyEvent& event);

// The toolkit's name of the event's key ("Space", "F5", "A" for the a key, "Enter" for the keypad's); "?" for a key
// it does not know.
QString keyName(const QKeyEvent& event);

}  // namespace drovane::ShortcutKeyEvent
