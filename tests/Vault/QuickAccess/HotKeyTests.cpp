/*
 * Tests the global hot key against a real X server. Each test builds a HotKey over the fixture's
 * temporary settings, switches it on or off or changes its shortcut, and then checks two things:
 * presses sent with xdotool, counted by the fixture, and whether a separate grabber client can
 * still take the combination. A granted grab shows the hot key holds nothing there.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "DesktopKeyboard.h"
#include "HotKeyFixture.h"
#include "KeyGrabberProcess.h"
#include "Session/AppSettings.h"
#include "Support/RunProgram.h"

namespace drovane {
namespace {

using test::KeyGrabberProcess;
namespace XModifier = test::XModifier;
using test::pressKeys;

// Ctrl+Alt+Space and Ctrl+Shift+K as another X client grabs them (Alt is Mod1 on the test server's keyboard).
constexpr unsigned ctrlAlt = XModifier::control | XModifier::alt;
constexpr unsigned ctrlShift = XModifier::control | XModifier::shift;
// Shortcut's modifier flags are the program's own and are not the XModifier masks handed to the
// grabber process.
const Shortcut ctrlShiftK{XK_K, Shortcut::ctrl | Shortcut::shift, QStringLiteral("Ctrl+Shift+K")};

class HotKeyTest : public test::HotKeyFixture {
  protected:
    // Runs after every test, so that lock keys lit in one test do not add modifiers to the next
    // test's presses.
    void TearDown() override { EXPECT_TRUE(test::setLocks(false, false)); }
};

TEST_F(HotKeyTest, NothingIsClaimedUntilTheHotKeyIsSwitchedOn) {
    HotKey& hotKey = makeHotKey();
    ASSERT_TRUE(hotKey.isAvailable());
    EXPECT_EQ(hotKey.shortcut(), Shortcut::defaultShortcut());
    EXPECT_FALSE(hotKey.enabled());
    EXPECT_FALSE(hotKey.isRegistered());
    // The temporary grabber is destroyed at the end of this statement, so the combination is free
    // again before the hot key is switched on.
    EXPECT_TRUE(KeyGrabberProcess(XK_space, ctrlAlt).granted());

    hotKey.setEnabled(true);
    EXPECT_TRUE(hotKey.isRegistered());
    EXPECT_FALSE(hotKey.conflict());
    EXPECT_FALSE(KeyGrabberProcess(XK_space, ctrlAlt).granted());

    hotKey.setEnabled(false);
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_TRUE(KeyGrabberProcess(XK_space, ctrlAlt).granted());
    // Switching on and off stores nothing: the shortcut key stays absent from the defaults.
    EXPECT_FALSE(defaults.object(AppSettings::hotKeyShortcutKey));
}

TEST_F(HotKeyTest, APressRunsTheActionOnceWhateverLockKeysAreLit) {
    HotKey& hotKey = makeHotKey();
    hotKey.setEnabled(true);
    struct Locks {
        bool capsLock, numLock;
    };
    int expected = 0;
    // Each pass lights a different pair of locks, and the press must still match each time. That
    // only works if the hot key's grab covers the lock-modifier variants of Ctrl+Alt.
    for (const Locks locks : {Locks{false, false}, Locks{false, true}, Locks{true, false}, Locks{true, true}}) {
        ASSERT_TRUE(test::setLocks(locks.capsLock, locks.numLock));
        ASSERT_TRUE(pressKeys("ctrl+alt+space"));
        ++expected;
        // `expected` accumulates across passes because `presses` is never reset; after the third
        // pass both are 3.
        EXPECT_TRUE(waitForPresses(expected)) << "Caps Lock " << locks.capsLock << ", Num Lock " << locks.numLock;
        EXPECT_EQ(presses, expected);
    }
    // Another combination of the same key is not the hot key.
    ASSERT_TRUE(test::setLocks(false, false));
    KeyGrabberProcess other(XK_space, XModifier::control);
    ASSERT_TRUE(other.granted());
    ASSERT_TRUE(pressKeys("ctrl+space"));
    EXPECT_TRUE(other.waitForPresses(1));
    // The grabber already saw the press, so any event meant for the hot key has reached the
    // server; processEvents delivers it before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, expected);
}

TEST_F(HotKeyTest, HoldingTheKeysDownRunsTheActionOnce) {
    makeHotKey().setEnabled(true);
    // Auto-repeat after 30 ms, 50 times a second, and the keys held for 0.3 s.
    ASSERT_EQ(test::runProgram({"xset", "r", "rate", "30", "50"}).exitStatus, 0);
    ASSERT_EQ(test::runProgram({"xdotool", "keydown", "ctrl+alt+space", "sleep", "0.3", "keyup", "space", "keyup",
                                "alt", "keyup", "ctrl"})
                  .exitStatus,
              0);
    EXPECT_EQ(test::runProgram({"xset", "r", "rate"}).exitStatus, 0);  // the server's default again
    ASSERT_TRUE(pressKeys("ctrl+alt+space"));
    // Only two runs in all: the held keys, with all their auto-repeats, count once, and the second
    // press shows the hot key still fires afterwards.
    EXPECT_TRUE(waitForPresses(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 2);
}

TEST_F(HotKeyTest, WhileAnotherClientHoldsTheCombinationTheConflictIsReportedAndNothingFires) {
    // Held in a unique_ptr so the grab can be ended mid-test with reset.
    auto holder = std::make_unique<KeyGrabberProcess>(XK_space, ctrlAlt);
    ASSERT_TRUE(holder->granted());
    HotKey& hotKey = makeHotKey();
    hotKey.setEnabled(true);
    EXPECT_TRUE(hotKey.enabled());
    EXPECT_TRUE(hotKey.conflict());
    EXPECT_FALSE(hotKey.isRegistered());

    // The press reaches the other client only, and none of the lock-key variants is left claimed (Mod2 is Num Lock).
    ASSERT_TRUE(pressKeys("ctrl+alt+space"));
    EXPECT_TRUE(holder->waitForPresses(1));
    // This grant shows that the hot key holds no Num Lock variant of the combination after its own
    // grab failed.
    EXPECT_TRUE(KeyGrabberProcess(XK_space, ctrlAlt | XModifier::numLock).granted());
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 0);

    hotKey.setEnabled(false);
    // Switching off clears the conflict even though the other client still holds the combination.
    EXPECT_FALSE(hotKey.conflict());

    // Once the other client has gone, switching on again claims it.
    holder.reset();
    hotKey.setEnabled(true);
    EXPECT_FALSE(hotKey.conflict());
    ASSERT_TRUE(pressKeys("ctrl+alt+space"));
    EXPECT_TRUE(waitForPresses(1));
}

TEST_F(HotKeyTest, TheWindowManagersAltSpaceIsAConflict) {
    // openbox binds Alt+Space to its window menu, which is why the default shortcut is Ctrl+Alt+Space.
    Shortcut{XK_space, Shortcut::alt, QStringLiteral("Alt+Space")}.store(settings);
    HotKey& hotKey = makeHotKey();
    hotKey.setEnabled(true);
    EXPECT_TRUE(hotKey.conflict());
    EXPECT_FALSE(hotKey.isRegistered());
}

TEST_F(HotKeyTest, SettingAFreeCombinationReplacesTheGrabAndIsStored) {
    HotKey& hotKey = makeHotKey();
    hotKey.setEnabled(true);
    int shortcutChanges = 0;
    // Counts shortcutChanged emissions; a single successful set must emit exactly one.
    QObject::connect(&hotKey, &HotKey::shortcutChanged, [&] { ++shortcutChanges; });

    EXPECT_TRUE(hotKey.set(ctrlShiftK));
    EXPECT_EQ(hotKey.shortcut(), ctrlShiftK);
    EXPECT_EQ(shortcutChanges, 1);
    EXPECT_FALSE(hotKey.conflict());
    // 75 is XK_K; the label is stored exactly as given.
    EXPECT_EQ(settings.string(AppSettings::hotKeyShortcutKey),
              R"({"keyCode":75,"modifiers":768,"label":"Ctrl+Shift+K"})");

    ASSERT_TRUE(pressKeys("ctrl+shift+k"));
    EXPECT_TRUE(waitForPresses(1));
    // The old combination is free again.
    EXPECT_TRUE(KeyGrabberProcess(XK_space, ctrlAlt).granted());

    // The next start reads the same shortcut, label included.
    hotKey.setEnabled(false);
    // Replacing the hot key with a fresh one reads the stored shortcut back, as a restart would.
    EXPECT_EQ(makeHotKey().shortcut(), ctrlShiftK);
}

TEST_F(HotKeyTest, SettingATakenCombinationKeepsTheOldOneClaimedAndStored) {
    KeyGrabberProcess holder(XK_k, ctrlShift);
    ASSERT_TRUE(holder.granted());
    HotKey& hotKey = makeHotKey();
    hotKey.setEnabled(true);

    // set fails because the holder owns Ctrl+Shift+K; the default stays registered and nothing is
    // written to the defaults.
    EXPECT_FALSE(hotKey.set(ctrlShiftK));
    EXPECT_EQ(hotKey.shortcut(), Shortcut::defaultShortcut());
    EXPECT_TRUE(hotKey.isRegistered());
    EXPECT_FALSE(hotKey.conflict());
    EXPECT_FALSE(defaults.object(AppSettings::hotKeyShortcutKey));
    ASSERT_TRUE(pressKeys("ctrl+alt+space"));
    EXPECT_TRUE(waitForPresses(1));
}

TEST_F(HotKeyTest, WhileOffSettingOnlyChecksThatTheCombinationIsFree) {
    KeyGrabberProcess holder(XK_k, ctrlShift);
    HotKey& hotKey = makeHotKey();
    // Even while off, set refuses a combination another client holds, yet reports no conflict.
    EXPECT_FALSE(hotKey.set(ctrlShiftK));
    EXPECT_FALSE(hotKey.conflict());

    const Shortcut ctrlAltJ{XK_j, Shortcut::ctrl | Shortcut::alt, QStringLiteral("Ctrl+Alt+J")};
    EXPECT_TRUE(hotKey.set(ctrlAltJ));
    EXPECT_EQ(hotKey.shortcut(), ctrlAltJ);
    // While off, a free combination is accepted and stored but not grabbed, as the grant to
    // another client below confirms.
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_TRUE(KeyGrabberProcess(XK_j, ctrlAlt).granted());
    EXPECT_EQ(Shortcut::stored(settings), ctrlAltJ);
}

TEST_F(HotKeyTest, UnregisterSuspendsAndResumeClaimsAgainOnlyWhileOn) {
    HotKey& hotKey = makeHotKey();
    // resume before the hot key is switched on claims nothing.
    hotKey.resume();
    EXPECT_FALSE(hotKey.isRegistered());

    hotKey.setEnabled(true);
    // unregister drops the grab but leaves enabled() true, which is what lets resume claim it
    // again.
    hotKey.unregister();
    EXPECT_TRUE(hotKey.enabled());
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_TRUE(KeyGrabberProcess(XK_space, ctrlAlt).granted());
    hotKey.resume();
    EXPECT_TRUE(hotKey.isRegistered());
    ASSERT_TRUE(pressKeys("ctrl+alt+space"));
    EXPECT_TRUE(waitForPresses(1));
}

TEST_F(HotKeyTest, AKeyNoKeyboardKeyProducesIsNotClaimedAndTakesNoOtherKey) {
    // Grabbing keycode 0 would take every key with these modifiers (which openbox binds to nothing).
    Shortcut{0x10fffd, Shortcut::ctrl | Shortcut::shift, QStringLiteral("Ctrl+Shift+?")}.store(settings);
    HotKey& hotKey = makeHotKey();
    hotKey.setEnabled(true);
    // The unreachable key is reported as a conflict. The grant on Ctrl+Shift+K that follows shows
    // no other key with those modifiers was taken in its place.
    EXPECT_TRUE(hotKey.conflict());
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_TRUE(KeyGrabberProcess(XK_k, ctrlShift).granted());
}

}  // namespace
}  // namespace drovane
