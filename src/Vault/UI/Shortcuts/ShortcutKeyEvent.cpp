/*
 * Turns a key press into a Shortcut for the recorder. It rejects presses that cannot end a
 * shortcut, maps the toolkit's modifier flags onto Shortcut's own bits, and builds the label from
 * the toolkit's native key text, so the label matches the names the desktop shows.
 */
#include "UI/Shortcuts/ShortcutKeyEvent.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace drovane::ShortcutKeyEvent {
namespace {

// Only these four modifiers are kept. Flags such as the keypad modifier are masked out, so a
// keypad key adds no modifier bit and no text to the label.
constexpr Qt::KeyboardModifiers recordedModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

QString nativeText(QKeyCombination combination) { return QKeySequence(combination).toString(QKeySequence::NativeText); }

// The toolkit's names of the held modifiers with their separators ("Ctrl+Alt+"), taken from a whole combination
// so that order and separators are the toolkit's.
QString modifierPrefix(Qt::KeyboardModifiers modifiers) {
    // For Ctrl+Alt the whole text is "Ctrl+Alt+Space"; chopping the length of "Space" (5
    // characters) leaves "Ctrl+Alt+".
    return nativeText(QKeyCombination(modifiers, Qt::Key_Space)).chopped(nativeText(Qt::Key_Space).size());
}

}  // namespace

bool isModifierKey(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_Mode_switch:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
    }
}

std::optional<Shortcut> shortcut(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers() & recordedModifiers;
    if (!(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return std::nullopt;
    if (isModifierKey(event) || event.nativeVirtualKey() == 0) return std::nullopt;

    // Shortcut's own bits are set from the masked flags one by one, so the stored value does not
    // carry the toolkit's flag values.
    uint32_t modifiers = 0;
    if (held & Qt::ControlModifier) modifiers |= Shortcut::ctrl;
    if (held & Qt::ShiftModifier) modifiers |= Shortcut::shift;
    if (held & Qt::AltModifier) modifiers |= Shortcut::alt;
    if (held & Qt::MetaModifier) modifiers |= Shortcut::meta;
    // The label prefix uses the same masked set as the bits, so label and modifiers always agree.
    return Shortcut{event.nativeVirtualKey(), modifiers, modifierPrefix(held) + keyName(event)};
}

QString keyName(const QKeyEvent& event) {
    const int key = event.key();
    // Both values mean the press names no key the toolkit knows.
    if (key == 0 || key == Qt::Key_unknown) return QStringLiteral("?");
    return nativeText(Qt::Key(key));
}

}  // namespace drovane::ShortcutKeyEvent
