#include <gtest/gtest.h>

#include <QKeyEvent>
#include <optional>

#include "ShortcutPrinting.h"
#include "UI/Shortcuts/ShortcutKeyEvent.h"

// Xlib's macros break Qt's headers included after them.
#include <X11/keysym.h>

namespace drovane {
namespace {

// A key press as Qt's X11 platform reports it: the toolkit's key and modifiers, the keysym as its native key.
QKeyEvent keyPress(int key, Qt::KeyboardModifiers modifiers, uint32_t keysym, const QString& text = {}) {
    return QKeyEvent(QEvent::KeyPress, key, modifiers, 0, keysym, 0, text);
}

TEST(ShortcutKeyEventTest, AKeyPressBecomesAShortcutWithTheToolkitsLabel) {
    constexpr auto ctrl = Qt::ControlModifier;
    constexpr auto shift = Qt::ShiftModifier;
    constexpr auto alt = Qt::AltModifier;
    constexpr auto meta = Qt::MetaModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint32_t keysym;
        std::optional<Shortcut> expected;
    };
    const Case cases[] = {
        {Qt::Key_Space, ctrl | alt, XK_space, Shortcut::defaultShortcut()},
        {Qt::Key_Space, meta, XK_space, Shortcut{XK_space, 0x1000, "Meta+Space"}},
        {Qt::Key_A, alt | shift, XK_A, Shortcut{XK_A, 0xA00, "Alt+Shift+A"}},
        {Qt::Key_A, alt, XK_a, Shortcut{XK_a, 0x800, "Alt+A"}},  // the name upper-cased, the keysym as pressed
        {Qt::Key_K, ctrl | alt | shift | meta, XK_K, Shortcut{XK_K, 0x1B00, "Meta+Ctrl+Alt+Shift+K"}},
        {Qt::Key_Return, ctrl, XK_Return, Shortcut{XK_Return, 0x100, "Ctrl+Return"}},
        {Qt::Key_Enter, ctrl | Qt::KeypadModifier, XK_KP_Enter, Shortcut{XK_KP_Enter, 0x100, "Ctrl+Enter"}},
        {Qt::Key_F5, alt, XK_F5, Shortcut{XK_F5, 0x800, "Alt+F5"}},
        {Qt::Key_Tab, ctrl | shift, XK_ISO_Left_Tab, Shortcut{XK_ISO_Left_Tab, 0x300, "Ctrl+Shift+Tab"}},
        {Qt::Key_Left, meta | ctrl, XK_Left, Shortcut{XK_Left, 0x1100, "Meta+Ctrl+Left"}},
        {Qt::Key_Eacute, alt, XK_eacute, Shortcut{XK_eacute, 0x800, "Alt+É"}},
        {Qt::Key_unknown, ctrl, 0x1008ff2a, Shortcut{0x1008ff2a, 0x100, "Ctrl+?"}},
        {0, ctrl, 0x1008ff2a, Shortcut{0x1008ff2a, 0x100, "Ctrl+?"}},
        // Shift alone, or no modifier, would take ordinary typing.
        {Qt::Key_A, shift, XK_A, std::nullopt},
        {Qt::Key_A, Qt::NoModifier, XK_a, std::nullopt},
        // AltGr picks another character of the key; it is no modifier of a shortcut.
        {0x20AC, Qt::GroupSwitchModifier, XK_EuroSign, std::nullopt},
        // A modifier key pressed alone begins a combination.
        {Qt::Key_Control, ctrl, XK_Control_L, std::nullopt},
        {Qt::Key_Alt, ctrl | alt, XK_Alt_L, std::nullopt},
        {Qt::Key_Super_L, meta, XK_Super_L, std::nullopt},
        // Without the keysym the combination could not be claimed.
        {Qt::Key_Space, ctrl | alt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const QKeyEvent event = keyPress(c.key, c.modifiers, c.keysym);
        EXPECT_EQ(ShortcutKeyEvent::shortcut(event), c.expected)
            << "key 0x" << std::hex << c.key << ", modifiers 0x" << c.modifiers.toInt();
    }
}

}  // namespace
}  // namespace drovane
