/*
 * Tests the shortcut recorder against a real hot key grab on the X server. The fixture enables the
 * hot key and puts a recorder in an active window. Tests then either send Qt key presses to the
 * focused widget or press real combinations with pressKeys. Clicking the record button starts
 * recording and frees the hot key's grab so the current combination can reach the recorder. A
 * recorded combination, a reset, Esc or hiding the window ends recording and claims the grab
 * again. A KeyGrabberProcess in another process shows whether a combination is free or taken.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <vector>

#include "AppTest.h"
#include "DesktopKeyboard.h"
#include "HotKeyFixture.h"
#include "KeyGrabberProcess.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Shortcuts/ShortcutRecordButton.h"
#include "UI/Shortcuts/ShortcutRecorder.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

using test::KeyGrabberProcess;
namespace XModifier = test::XModifier;
using test::pressKeys;

// A shortcut other than the default, used as a recorded result, as a starting value and as a taken
// combination. Shift makes the keysym the upper-case K, and the label is the toolkit's name.
const Shortcut ctrlShiftK{XK_K, Shortcut::ctrl | Shortcut::shift, QStringLiteral("Ctrl+Shift+K")};
// The message the recorder gives when a combination has no Ctrl, Alt or Meta. The tables expect it
// both while recording and after recording ends.
const QString includeAModifier = QStringLiteral("Include Ctrl, Alt or Meta so normal typing is not affected.");

// A key press as the X11 platform reports it.
struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    uint32_t keysym;
};

// A recorder for an enabled hot key, in a window that has the keyboard focus.
class ShortcutRecorderTest : public test::HotKeyFixture {
  protected:
    // The recorder holds *hotKey, so makeHotKey must run first. The window must be active because
    // send delivers to the focus widget, and pressKeys needs the keyboard focus on this window;
    // the ASSERT ends the test if activation does not come in time.
    void SetUp() override {
        makeHotKey().setEnabled(true);
        // Once it is in the layout, the recorder is a child of the window and is deleted with it.
        recorder = new ShortcutRecorder(*hotKey);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(recorder);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
    }

    // The same click starts recording or, while recording, stops it; the cases table relies on the
    // second use.
    void clickRecord() { recorder->recordButton()->click(); }
    // Delivers the press where the keyboard would. The fallback to the window covers the case
    // where nothing has focus.
    void send(const Key& key) {
        QKeyEvent event(QEvent::KeyPress, key.key, key.modifiers, 0, key.keysym, 0);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &window, &event);
    }
    QString hint() const { return recorder->hintLine()->text(); }
    // With nothing to say the hint's line keeps its place but holds no label (a screen reader would read a blank).
    bool hintsNothing() const { return hint().isEmpty() && recorder->hintLine()->isHidden(); }

    QWidget window;
    ShortcutRecorder* recorder = nullptr;
};

// The hot key starts at its default, Ctrl+Alt+Space, so the button and its accessible name show
// that label.
TEST_F(ShortcutRecorderTest, RecordingTakesTheHotKeysPlaceAndTheNextCombinationReplacesIt) {
    EXPECT_EQ(recorder->recordButton()->text(), "Ctrl+Alt+Space");
    EXPECT_EQ(recorder->recordButton()->accessibleName(), "Shortcut Ctrl+Alt+Space. Click to record a new one.");
    EXPECT_TRUE(hintsNothing());

    // Taken before recording to show that showing the hint does not change the recorder's height.
    const int height = recorder->sizeHint().height();
    clickRecord();
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->recordButton()->text(), "Press the shortcut…");
    EXPECT_EQ(hint(), "Esc to cancel · Backspace for the default");
    EXPECT_TRUE(recorder->hintLine()->isVisible());
    EXPECT_EQ(recorder->sizeHint().height(), height) << "the hint's line was kept";
    // The grab is released for as long as recording lasts; without that, the X server would
    // deliver the combination to the hot key instead of the recorder.
    EXPECT_FALSE(hotKey->isRegistered());

    // The current combination reaches the recorder, which records it again, instead of running the action.
    ASSERT_TRUE(pressKeys("ctrl+alt+space"));
    // Real key presses arrive through the X server, so the end of recording is awaited rather than
    // checked at once.
    ASSERT_TRUE(test::waitUntil([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(hotKey->shortcut(), Shortcut::defaultShortcut());
    EXPECT_TRUE(hotKey->isRegistered());
    // presses counts the hot key's actions; zero means the press went only to the recorder.
    EXPECT_EQ(presses, 0);

    clickRecord();
    ASSERT_TRUE(pressKeys("ctrl+shift+k"));
    ASSERT_TRUE(test::waitUntil([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(hotKey->shortcut(), ctrlShiftK);
    // Recording also stores the new shortcut in the settings, where Shortcut::stored reads it
    // back.
    EXPECT_EQ(Shortcut::stored(settings), ctrlShiftK);
    EXPECT_EQ(recorder->recordButton()->text(), "Ctrl+Shift+K");
    EXPECT_TRUE(hintsNothing());

    // The new combination runs the action; the old one is free for others.
    ASSERT_TRUE(pressKeys("ctrl+shift+k"));
    EXPECT_TRUE(waitForPresses(1));
    // Another process can now grab the old combination, so the recorder gave up the grab on
    // Ctrl+Alt+Space.
    EXPECT_TRUE(KeyGrabberProcess(XK_space, XModifier::control | XModifier::alt).granted());
}

TEST_F(ShortcutRecorderTest, KeysWhileRecordingRecordResetCancelOrAskForAModifier) {
    const Key shiftA{Qt::Key_A, Qt::ShiftModifier, XK_A};
    struct Case {
        const char* what;
        Shortcut before;
        std::vector<Key> keys;
        Shortcut after;
        bool recording;
        QString message;
    };
    // Each case sets `before`, starts recording, sends its keys and checks the result. Shift alone
    // keeps recording with the message, and a later Alt+Shift+A records and clears it. A modifier
    // alone keeps recording silently. Ctrl+Backspace resets to the default. Esc, even with Shift,
    // cancels and keeps the old shortcut, along with any message given before it.
    const Case cases[] = {
        {"Shift alone", Shortcut::defaultShortcut(), {shiftA}, Shortcut::defaultShortcut(), true, includeAModifier},
        {"then with Alt",
         Shortcut::defaultShortcut(),
         {shiftA, {Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, XK_A}},
         Shortcut{XK_A, 0xA00, "Alt+Shift+A"},
         false,
         ""},
        {"a modifier alone",
         Shortcut::defaultShortcut(),
         {{Qt::Key_Control, Qt::ControlModifier, XK_Control_L}},
         Shortcut::defaultShortcut(),
         true,
         ""},
        {"Ctrl+Backspace",
         ctrlShiftK,
         {{Qt::Key_Backspace, Qt::ControlModifier, XK_BackSpace}},
         Shortcut::defaultShortcut(),
         false,
         ""},
        {"Shift+Esc", ctrlShiftK, {{Qt::Key_Escape, Qt::ShiftModifier, XK_Escape}}, ctrlShiftK, false, ""},
        {"Esc after the message",
         ctrlShiftK,
         {shiftA, {Qt::Key_Escape, Qt::NoModifier, XK_Escape}},
         ctrlShiftK,
         false,
         includeAModifier},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(hotKey->set(c.before));
        clickRecord();
        for (const Key& key : c.keys) send(key);
        EXPECT_EQ(hotKey->shortcut(), c.after) << c.what;
        EXPECT_EQ(recorder->isRecording(), c.recording) << c.what;
        EXPECT_EQ(recorder->message(), c.message) << c.what;
        // The grab is held exactly when the recorder is idle.
        EXPECT_EQ(hotKey->isRegistered(), !c.recording) << c.what;
        // Cases that are still recording are stopped so the next case starts from an idle
        // recorder.
        if (c.recording) clickRecord();  // the button stops it
        EXPECT_FALSE(recorder->isRecording()) << c.what;
    }
}

TEST_F(ShortcutRecorderTest, ATakenCombinationIsNamedInOrangeAndTheOldOneStays) {
    // The holder grabs lower-case k, and the recorder is then sent upper-case K. X grabs are made
    // on keycodes, which both keysyms share, so the combination counts as taken.
    KeyGrabberProcess holder(XK_k, XModifier::control | XModifier::shift);
    ASSERT_TRUE(holder.granted());
    clickRecord();
    send({Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, XK_K});
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->message(), "Ctrl+Shift+K is taken by another app or the desktop. Pick another.");
    // The hint line shows the message in place of the recording hint.
    EXPECT_EQ(hint(), recorder->message());
    EXPECT_EQ(recorder->hintLine()->palette().color(QPalette::WindowText), Theme::orange());
    EXPECT_EQ(hotKey->shortcut(), Shortcut::defaultShortcut());
    EXPECT_TRUE(hotKey->isRegistered());

    // The message stays until the next recording starts.
    clickRecord();
    // Starting a new recording clears the taken message and brings back the recording hint.
    EXPECT_EQ(recorder->message(), "");
    EXPECT_EQ(hint(), "Esc to cancel · Backspace for the default");
}

TEST_F(ShortcutRecorderTest, TheResetButtonShowsForAnotherShortcutWhileIdleAndClearsTheMessage) {
    IconButton* reset = recorder->resetButton();
    // The reset button's help names the default's label.
    EXPECT_EQ(reset->help(), "Back to Ctrl+Alt+Space");
    EXPECT_FALSE(reset->isVisible());
    ASSERT_TRUE(hotKey->set(ctrlShiftK));
    EXPECT_TRUE(reset->isVisible());
    clickRecord();
    EXPECT_FALSE(reset->isVisible());
    // Shift+A leaves the "include a modifier" message. Stopping with the button keeps it, and the
    // reset button comes back for the non-default shortcut.
    send({Qt::Key_A, Qt::ShiftModifier, XK_A});
    clickRecord();
    EXPECT_TRUE(reset->isVisible());
    EXPECT_EQ(recorder->message(), includeAModifier);

    // Resetting goes back to the default, clears the message and hides the button, which shows
    // only for another shortcut.
    reset->click();
    EXPECT_EQ(hotKey->shortcut(), Shortcut::defaultShortcut());
    EXPECT_EQ(recorder->message(), "");
    EXPECT_FALSE(reset->isVisible());
    EXPECT_TRUE(hotKey->isRegistered());
}

// Hiding stops recording just as the button does, and re-registers the grab.
TEST_F(ShortcutRecorderTest, HidingTheRecorderEndsRecordingAndClaimsTheShortcutAgain) {
    clickRecord();
    window.hide();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(hotKey->isRegistered());
    // Keys are the application's again.
    send({Qt::Key_A, Qt::ShiftModifier, XK_A});
    // No message means the recorder no longer handled the Shift+A press.
    EXPECT_EQ(recorder->message(), "");
}

// The fixture's window is hidden so it does not take part in the renderings.
TEST_F(ShortcutRecorderTest, Renderings) {
    window.hide();
    // A second grab and HotKey over the same settings give one recorder a non-default shortcut,
    // which shows the reset button.
    X11HotKeyGrab otherGrab;
    HotKey custom(settings, otherGrab);
    ASSERT_TRUE(custom.set(ctrlShiftK));
    // From the top: the default shortcut; another one, with the reset button; recording; recording after a
    // combination without Ctrl, Alt or Meta.
    test::renderBothAppearances(QStringLiteral("shortcut-recorder"), [&] {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        ShortcutRecorder* recorders[] = {new ShortcutRecorder(*hotKey), new ShortcutRecorder(custom),
                                         new ShortcutRecorder(*hotKey), new ShortcutRecorder(*hotKey)};
        for (ShortcutRecorder* recorder : recorders) layout->addWidget(recorder, 0, Qt::AlignRight);
        // The fourth recorder starts recording and is sent Shift+A before the third one starts.
        // The third shows plain recording, and the fourth shows recording after a combination
        // without a modifier.
        recorders[3]->recordButton()->click();
        send({Qt::Key_A, Qt::ShiftModifier, XK_A});
        recorders[2]->recordButton()->click();
        return column;
    });
}

}  // namespace
}  // namespace drovane
