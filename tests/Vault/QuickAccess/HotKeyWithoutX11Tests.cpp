#include <gtest/gtest.h>

#include "Platform/UserDefaults.h"
#include "Platform/X11HotKeyGrab.h"
#include "QuickAccess/HotKey.h"
#include "Session/AppSettings.h"
#include "ShortcutPrinting.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

// Without X11 (here: no GUI application at all, as on a Wayland session) the hot key says why it cannot work and
// reports no conflict, which would send the user looking for another program holding the combination.
TEST(HotKeyWithoutX11Test, SaysItIsUnavailableAndNeverClaimsOrConflicts) {
    test::TempDir dir;
    UserDefaults defaults(dir / "defaults.json");
    AppSettings settings(defaults);
    X11HotKeyGrab grab;
    HotKey hotKey(settings, grab);
    EXPECT_FALSE(hotKey.isAvailable());
    EXPECT_EQ(hotKey.unavailableReason(),
              "This desktop does not offer a global hot key: it needs an X11 session, and a Wayland session does not "
              "let an application listen for keys pressed in other applications.");

    hotKey.setEnabled(true);
    EXPECT_TRUE(hotKey.enabled());
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_FALSE(hotKey.conflict());

    EXPECT_FALSE(hotKey.set(Shortcut{0x4b, 0x300, "Ctrl+Shift+K"}));
    EXPECT_EQ(hotKey.shortcut(), Shortcut::defaultShortcut());
    EXPECT_FALSE(hotKey.conflict());
    EXPECT_FALSE(defaults.object(AppSettings::hotKeyShortcutKey));
}

}  // namespace
}  // namespace drovane
