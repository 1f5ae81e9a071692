#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

#include "AppTest.h"
#include "AutoType/AutoType.h"
#include "AutoType/AutoTypeFieldTyper.h"
#include "AutoType/X11KeyTyper.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "Platform/X11Connection.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/ErrorChecks.h"
#include "Support/RunProgram.h"
#include "Support/VaultFixtures.h"
#include "TextFieldProcess.h"
#include "Unicode.h"
#include "XtermLineReader.h"

// Last: its macros (None, Bool) clash with names in the headers above.
#include <X11/Xlib.h>

namespace drovane {
namespace {

// Bound of the waits for the desktop, for a first run on a busy machine; they end as soon as the desktop has acted.
constexpr int desktopBoundMilliseconds = 120000;

// The desktop's workspace with hooks that let a test move another window to the front at a chosen moment. Its
// activation returns once the window manager has carried it out: on a busy machine that can take longer than
// auto-type's own wait for the front, which is not what these tests are about.
class SteeredWorkspace : public ApplicationWorkspace {
  public:
    explicit SteeredWorkspace(ApplicationWorkspace& real) : real(real) {}

    bool isAvailable() override { return real.isAvailable(); }
    std::optional<RunningApplication> frontmostApplication() override {
        if (beforeFrontmostQuery) beforeFrontmostQuery();
        return real.frontmostApplication();
    }
    std::vector<RunningApplication> runningApplications() override { return real.runningApplications(); }
    bool activate(const RunningApplication& application) override {
        const bool sent = ignoreActivation || real.activate(application);
        if (sent && !ignoreActivation) {
            test::waitUntil(
                [&] {
                    const auto frontmost = real.frontmostApplication();
                    return frontmost && frontmost->isSameApplication(application);
                },
                desktopBoundMilliseconds);
        }
        if (afterActivation) afterActivation();
        return sent;
    }

    ApplicationWorkspace& real;
    bool ignoreActivation = false;
    std::function<void()> afterActivation;
    std::function<void()> beforeFrontmostQuery;
};

std::string keyboardMap() { return test::runProgram({"xmodmap", "-pke"}).output; }

// The keys the map leaves without symbols.
std::vector<int> emptyKeys(const std::string& map) {
    std::vector<int> keys;
    std::istringstream lines(map);
    for (std::string line; std::getline(lines, line);) {
        int key = 0;
        char rest[2] = {};
        if (std::sscanf(line.c_str(), "keycode %d =%1s", &key, rest) == 1) keys.push_back(key);
    }
    return keys;
}

// Another run of auto-type in a process of its own (drovane-key-lender), as another start of the program: it types
// a value into the window in front and then waits to quit, unless it is killed as a crash ends a program.
class KeyLender {
  public:
    KeyLender(uint64_t window, const std::string& text) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(DROVANE_KEY_LENDER_PROGRAM),
                       {QString::number(window), QString::fromStdString(text)});
    }
    ~KeyLender() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(desktopBoundMilliseconds);
    }
    // "typed" once it has typed the value, else what it said instead.
    std::string answer() {
        test::waitUntil([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
                        desktopBoundMilliseconds);
        return process_.readLine().trimmed().toStdString();
    }
    // Quits as the program does; true when it ended well.
    bool quit() {
        process_.write("quit\n");
        return test::waitUntil([&] { return process_.state() == QProcess::NotRunning; }, desktopBoundMilliseconds) &&
               process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    bool crash() {
        process_.kill();
        return test::waitUntil([&] { return process_.state() == QProcess::NotRunning; }, desktopBoundMilliseconds);
    }

  private:
    QProcess process_;
};

class AutoTypeTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        target = new test::TextFieldProcess(QStringLiteral("Target"));
        other = new test::TextFieldProcess(QStringLiteral("Other"));
    }
    static void TearDownTestSuite() {
        delete target;
        delete other;
    }
    void SetUp() override {
        ASSERT_TRUE(target->isReady() && other->isReady());
        ASSERT_TRUE(AutoType::isAvailable());
        // Typing starts with another window in front, as when the quick-access panel has just closed. The window
        // manager focuses each new window; "other" was started last.
        ASSERT_TRUE(test::waitUntil([&] { return frontmostWindow() == other->window(); }, desktopBoundMilliseconds));
        target->take();
        other->take();
        mapBefore = keyboardMap();
        ASSERT_NE(mapBefore, "");
    }

    static RunningApplication applicationOf(const test::TextFieldProcess& program) {
        RunningApplication application = program.application();
        application.name = "Target field";
        return application;
    }
    bool bringToFront(const test::TextFieldProcess& program) { return program.bringToFront(workspace); }
    // A window of plain Xlib that reads its events `delay` milliseconds late (-1: only when asked to take its text).
    static std::unique_ptr<test::TextFieldProcess> slowWindow(bool answersPing, int delay) {
        return std::make_unique<test::TextFieldProcess>(
            QStringLiteral(DROVANE_SLOW_WINDOW_PROGRAM),
            QStringList{QStringLiteral("Slow"), answersPing ? QStringLiteral("ping") : QStringLiteral("noping"),
                        QString::number(delay)});
    }
    // Once `window` has gone, the next typing empties the keys still lent to it. The window should not be in front
    // when it goes: the window manager would hand the focus on at a moment of its own.
    void expectKeyboardMapBackOnceGone(uint64_t window) {
        ASSERT_TRUE(windowGoes(window));
        EXPECT_EQ(AutoType::type("x", applicationOf(*target), desktop), AutoType::Method::keystrokes);
        EXPECT_EQ(target->take(), "x");
        EXPECT_EQ(keyboardMap(), mapBefore);
    }
    // Ends a window of slowWindow() while another is in front, then as expectKeyboardMapBackOnceGone.
    void endAndExpectKeyboardMapBack(std::unique_ptr<test::TextFieldProcess> program) {
        const uint64_t window = program->window();
        ASSERT_TRUE(bringToFront(*other)) << "in front: " << frontmostWindow();
        program.reset();
        expectKeyboardMapBackOnceGone(window);
    }
    uint64_t frontmostWindow() { return test::frontmostWindow(workspace); }
    // Waits until `window` has gone, asking on the test's own connection: xwininfo printed an X error ("Bad
    // Drawable") each time it found the window gone, which read like a fault in a log that showed a failure.
    bool windowGoes(uint64_t window) {
        return test::waitUntil([&] { return !workspace.applicationOfWindow(window); }, desktopBoundMilliseconds);
    }

    static inline test::TextFieldProcess* target = nullptr;
    static inline test::TextFieldProcess* other = nullptr;
    X11ApplicationWorkspace workspace{{}};
    SteeredWorkspace desktop{workspace};  // what auto-type is given where the test does not steer it
    std::string mapBefore;
};

struct TypingCase {
    const char* text;
    const char* received;  // what the field holds afterwards, when it differs from the text
};

TEST_F(AutoTypeTest, TheTargetReceivesExactlyTheTextAndTheKeyboardMapIsKept) {
    const TypingCase cases[] = {
        {"pässwörd 😀 Ω", nullptr},
        {"Tr0ub4dor&3 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", nullptr},
        // Combining marks follow their base; a joined emoji and letters outside the basic plane stay whole.
        {"e\u0301 n\u0303 a\u0308\u0304 👩\u200d💻 𝔘𝔫𝔦", nullptr},
        // More characters missing from the keyboard than it has spare keys.
        {"αβγδεζηθικλμνξοπρστυφχψω АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЭЮЯ", nullptr},
        {"tab\there\r\nline two\nthree", "tab\there\nline two\nthree"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AutoType::type(c.text, applicationOf(*target), desktop), AutoType::Method::keystrokes);
        EXPECT_EQ(target->take(), c.received ? c.received : c.text);
        EXPECT_EQ(other->take(), "");
        EXPECT_EQ(keyboardMap(), mapBefore);
    }
}

TEST_F(AutoTypeTest, HeldShiftAndCapsLockDoNotChangeWhatIsTyped) {
    ASSERT_EQ(test::runProgram({"xdotool", "key", "Caps_Lock"}).exitStatus, 0);
    ASSERT_EQ(test::runProgram({"xdotool", "keydown", "shift"}).exitStatus, 0);
    EXPECT_EQ(AutoType::type("pässwörd 😀 Ω Aa", applicationOf(*target), desktop), AutoType::Method::keystrokes);
    EXPECT_EQ(target->take(), "pässwörd 😀 Ω Aa");
    // The lock stays as the user set it.
    EXPECT_NE(test::runProgram({"xset", "q"}).output.find("Caps Lock:   on"), std::string::npos);
    test::runProgram({"xdotool", "keyup", "shift"});
    test::runProgram({"xdotool", "key", "Caps_Lock"});
    EXPECT_EQ(keyboardMap(), mapBefore);
}

TEST_F(AutoTypeTest, AnotherWindowInFrontBeforeTypingStopsItWithNothingTyped) {
    struct FrontCase {
        const char* name;
        std::function<void(SteeredWorkspace&)> steer;
    };
    const FrontCase cases[] = {
        {"the target does not come to the front", [](SteeredWorkspace& steered) { steered.ignoreActivation = true; }},
        {"another window is raised right after the target",
         [this](SteeredWorkspace& steered) {
             steered.afterActivation = [this] {
                 // Once the target is in front (a window already in front would pass the check at once).
                 ASSERT_TRUE(test::waitUntil([this] { return frontmostWindow() == target->window(); },
                                             desktopBoundMilliseconds));
                 ASSERT_TRUE(bringToFront(*other));
             };
         }},
    };
    for (const FrontCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(bringToFront(*other));
        SteeredWorkspace steered(workspace);
        c.steer(steered);
        test::expectError(AutoTypeError::targetNotFrontmost("Target field"),
                          [&] { AutoType::type("pässwörd 😀 Ω", applicationOf(*target), steered); });
        EXPECT_EQ(target->take(), "");
        EXPECT_EQ(other->take(), "");
        EXPECT_EQ(keyboardMap(), mapBefore);
    }
    EXPECT_EQ(AutoTypeError::targetNotFrontmost("Target field").what(),
              std::string("Target field is no longer in front; nothing was typed."));
}

TEST_F(AutoTypeTest, AWindowRaisedWhileTypingStopsItAndSaysPartOfTheValueWentIn) {
    const std::string text = "pässwörd 😀 Ω pässwörd 😀 Ω pässwörd 😀 Ω";
    SteeredWorkspace steered(workspace);
    int queriesWithTargetInFront = 0;
    steered.beforeFrontmostQuery = [&] {
        if (frontmostWindow() == target->window() && ++queriesWithTargetInFront == 6) {
            ASSERT_TRUE(bringToFront(*other));
        }
    };
    test::expectError(AutoTypeError::partiallyTyped("Target field"),
                      [&] { AutoType::type(text, applicationOf(*target), steered); });
    const std::string received = target->take();
    EXPECT_FALSE(received.empty());
    EXPECT_LT(received.size(), text.size());
    EXPECT_EQ(text.substr(0, received.size()), received);
    EXPECT_EQ(other->take(), "");
    EXPECT_EQ(keyboardMap(), mapBefore);
}

TEST_F(AutoTypeTest, AKeyboardHeldByAnotherProgramStopsIt) {
    QWidget holder;
    holder.resize(80, 40);
    holder.show();
    // The X server grants a keyboard grab only to a window it shows.
    ASSERT_TRUE(test::waitUntil([&] { return holder.windowHandle() && holder.windowHandle()->isExposed(); },
                                desktopBoundMilliseconds));
    holder.grabKeyboard();
    QApplication::processEvents();
    test::expectError(AutoTypeError::secureInput(std::nullopt),
                      [&] { AutoType::type("secret", applicationOf(*target), desktop); });
    holder.releaseKeyboard();
    EXPECT_EQ(target->take(), "");
    EXPECT_EQ(AutoTypeError::secureInput(std::nullopt).what(),
              std::string("Secure keyboard entry is on; keystrokes cannot be sent."));
}

TEST_F(AutoTypeTest, ValuesThatCannotBeTypedAreRefusedBeforeAnythingMoves) {
    for (const char* text : {"bell\a", "escape\x1b[1m", "delete\x7f", "bad\xff"}) {
        SCOPED_TRACE(text);
        try {
            AutoType::type(text, applicationOf(*target), desktop);
            ADD_FAILURE() << "typed";
        } catch (const AutoTypeError& error) {
            EXPECT_EQ(error.kind(), AutoTypeError::Kind::failed) << error.what();
        }
        const auto frontmost = workspace.frontmostApplication();
        EXPECT_TRUE(frontmost && frontmost->window == other->window());
    }
    EXPECT_EQ(target->take(), "");
}

TEST_F(AutoTypeTest, ASecondTypingWhileOneRunsIsRefused) {
    SteeredWorkspace steered(workspace);
    std::optional<AutoTypeError> second;
    steered.afterActivation = [&] {
        try {
            AutoType::type("second", applicationOf(*target), desktop);
        } catch (const AutoTypeError& error) {
            second = error;
        }
    };
    AutoType::type("first", applicationOf(*target), steered);
    EXPECT_EQ(target->take(), "first");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, AutoTypeError::failed("another value is being typed"));
}

// As on a Wayland session without X11.
TEST_F(AutoTypeTest, WithoutAnX11DisplayItSaysThisDesktopDoesNotOfferIt) {
    const std::string display = qgetenv("DISPLAY").toStdString();
    unsetenv("DISPLAY");
    X11ApplicationWorkspace withoutDisplay{{}};
    EXPECT_FALSE(withoutDisplay.isAvailable());
    EXPECT_FALSE(withoutDisplay.frontmostApplication());
    EXPECT_TRUE(withoutDisplay.runningApplications().empty());
    EXPECT_FALSE(withoutDisplay.activate(applicationOf(*target)));
    test::expectError(AutoTypeError::notTrusted(),
                      [&] { AutoType::type("secret", applicationOf(*target), withoutDisplay); });
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(target->take(), "");
    EXPECT_EQ(AutoTypeError::notTrusted().what(),
              std::string("Auto-type needs an X11 session with the XTEST extension; this desktop does not offer it."));
}

// A window that reads its keys late, as a program on a busy desktop does: Xlib reads a key with the keyboard map as it
// stands when the key is read, so a spare key given other symbols before that would type something else. A window
// that answers pings shows when it has read its keys; one that does not can only have the keys it needs all at once.
TEST_F(AutoTypeTest, AWindowThatReadsItsKeysLateReceivesExactlyTheTextOrNothing) {
    struct SlowCase {
        const char* text;
        bool fitsTheSpareKeys;  // without pings the text is typed only when it does, else nothing is
    };
    const SlowCase cases[] = {
        {"pässwörd 😀 Ω", true},
        {"Tr0ub4dor&3 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", true},
        {"αβγδεζηθικλμνξοπρστυφχψω АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЭЮЯ", false},
    };
    for (const bool answersPing : {true, false}) {
        SCOPED_TRACE(answersPing ? "answering pings, reading 3 s late" : "without pings, reading only when asked");
        auto slow = slowWindow(answersPing, answersPing ? 3000 : -1);
        ASSERT_TRUE(slow->isReady());
        for (const SlowCase& c : cases) {
            SCOPED_TRACE(c.text);
            if (answersPing || c.fitsTheSpareKeys) {
                EXPECT_EQ(AutoType::type(c.text, applicationOf(*slow), desktop), AutoType::Method::keystrokes);
                EXPECT_EQ(slow->take(), c.text);
            } else {
                test::expectError(
                    AutoTypeError::failed("the keyboard map has too few free keys for the characters of this value"),
                    [&] { AutoType::type(c.text, applicationOf(*slow), desktop); });
                EXPECT_EQ(slow->take(), "");
            }
        }
        // A window that answers gets the keyboard map back at once; one that does not, once it has gone.
        if (answersPing) {
            EXPECT_EQ(keyboardMap(), mapBefore);
        }
        ASSERT_NO_FATAL_FAILURE(endAndExpectKeyboardMapBack(std::move(slow)));
    }
}

// A window that says it answers pings but never reads its events: typing stops before the first character that needs
// a lent key to change, and what went in is exactly the start of the value.
TEST_F(AutoTypeTest, AWindowThatNeverAnswersItsPingGetsTheStartOfTheValueAndTypingSaysItStopped) {
    auto silent = slowWindow(true, -1);
    ASSERT_TRUE(silent->isReady());
    ASSERT_TRUE(bringToFront(*silent));
    const std::string text = "αβγδεζηθικλμνξοπρστυφχψω АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЭЮЯ";
    std::vector<std::u32string> characters;
    for (char32_t c : Unicode::codePoints(text)) characters.push_back(std::u32string(1, c));
    {
        // The window never answers, so a short bound runs out as surely as a long one.
        X11KeyTyper typer(characters, silent->window(), std::chrono::milliseconds(200));
        test::expectError(AutoTypeError::failed("the application did not show that it had read the keys typed so far, "
                                                "so typing stopped before the end of the value. Clear the field before "
                                                "trying again."),
                          [&] {
                              while (typer.typeNext()) {
                              }
                          });
        EXPECT_GT(typer.typedCount(), 0u);
        EXPECT_LT(typer.typedCount(), characters.size());
    }
    const std::string received = silent->take();
    EXPECT_FALSE(received.empty());
    EXPECT_EQ(received, text.substr(0, received.size()));
    // Its keys keep their symbols while it may still read them.
    EXPECT_NE(keyboardMap(), mapBefore);
    ASSERT_NO_FATAL_FAILURE(endAndExpectKeyboardMapBack(std::move(silent)));
}

// xterm reads its keys through Xlib and answers no pings; stopped while the value is typed, it reads them afterwards.
TEST_F(AutoTypeTest, AnXtermThatReadsItsKeysLateReceivesTheText) {
    test::XtermLineReader xterm;
    const std::optional<RunningApplication> application = xterm.application(workspace);
    ASSERT_TRUE(application);
    ASSERT_TRUE(bringToFront(*other));
    ASSERT_EQ(kill(pid_t(application->processID), SIGSTOP), 0);
    const auto method = AutoType::type("pässwörd 😀 Ω\n", *application, desktop);
    // The keys are in its queue already; it reads them in the back, and ends.
    ASSERT_TRUE(bringToFront(*other));
    kill(pid_t(application->processID), SIGCONT);
    EXPECT_EQ(method, AutoType::Method::keystrokes);
    EXPECT_EQ(xterm.line(), "pässwörd 😀 Ω") << xterm.report();
    ASSERT_NO_FATAL_FAILURE(expectKeyboardMapBackOnceGone(application->window));
}

// Keys another run lent to a window that answers no ping stay lent while that window may still read them, also once
// that run has ended, however it ended; then a later run gives them back once the window has gone, and the map has
// every free key it had: a value that needs all of them is typed into a window that answers no ping, which needs them
// all at once.
TEST_F(AutoTypeTest, KeysARunLeftLentComeBackOnceTheirWindowHasGoneHoweverItEnded) {
    const std::vector<int> free = emptyKeys(mapBefore);
    ASSERT_GE(free.size(), 3u);
    const std::string greek = "αβγδεζηθικλμνξοπρστυφχψω";
    const std::u32string letters = Unicode::codePoints(greek);
    ASSERT_GE(letters.size(), free.size());
    const std::string everyFreeKey = Unicode::utf8(letters.substr(0, free.size()));
    for (const bool quits : {true, false}) {
        SCOPED_TRACE(quits ? "the other run quits" : "the other run is killed");
        auto silent = slowWindow(false, -1);
        ASSERT_TRUE(silent->isReady());
        ASSERT_TRUE(bringToFront(*silent));
        KeyLender lender(silent->window(), "pässwörd 😀 Ω");
        ASSERT_EQ(lender.answer(), "typed");
        ASSERT_TRUE(quits ? lender.quit() : lender.crash());
        EXPECT_EQ(silent->take(), "pässwörd 😀 Ω");
        // The window may still read keys, as far as anyone can tell: they stay lent.
        AutoType::giveBackLentKeys();
        EXPECT_LT(emptyKeys(keyboardMap()).size(), free.size());
        ASSERT_NO_FATAL_FAILURE(endAndExpectKeyboardMapBack(std::move(silent)));

        auto reader = slowWindow(false, -1);
        ASSERT_TRUE(reader->isReady());
        EXPECT_EQ(AutoType::type(everyFreeKey, applicationOf(*reader), desktop), AutoType::Method::keystrokes);
        EXPECT_EQ(reader->take(), everyFreeKey);
        ASSERT_NO_FATAL_FAILURE(endAndExpectKeyboardMapBack(std::move(reader)));
    }
}

// Another run that goes on keeps what it lent, even where its window has gone: it may be typing with those keys.
TEST_F(AutoTypeTest, ARunThatGoesOnKeepsTheKeysItLent) {
    auto silent = slowWindow(false, -1);
    ASSERT_TRUE(silent->isReady());
    ASSERT_TRUE(bringToFront(*silent));
    KeyLender lender(silent->window(), "pässwörd 😀 Ω");
    ASSERT_EQ(lender.answer(), "typed");
    const std::string lent = keyboardMap();
    const uint64_t window = silent->window();
    ASSERT_TRUE(bringToFront(*other));
    silent.reset();
    ASSERT_TRUE(windowGoes(window));
    AutoType::giveBackLentKeys();
    EXPECT_EQ(keyboardMap(), lent);
    // Its own quit gives them back.
    ASSERT_TRUE(lender.quit());
    EXPECT_EQ(keyboardMap(), mapBefore);
}

// The X server hands a gone window's id to a later window, typically the first window of the next program to
// connect. A window that may still read lent keys has gone even when a later one carries its id: that one never
// saw them, and giving the keys back does not wait for it.
TEST_F(AutoTypeTest, KeysLentToAWindowComeBackOnceItHasGoneThoughALaterWindowHasItsId) {
    // A window that answers no ping, of a connection of its own: the keys typed for it stay lent.
    auto silent = X11Connection::open();
    ASSERT_TRUE(silent);
    const auto newWindow = [](X11Connection& connection) {
        return uint64_t(XCreateSimpleWindow(connection.display(), connection.root(), 0, 0, 1, 1, 0, 0, 0));
    };
    const uint64_t window = newWindow(*silent);
    ASSERT_TRUE(silent->sync());
    ASSERT_TRUE(bringToFront(*target));
    const std::string value = "pässwörd 😀 Ω";
    {
        std::vector<std::u32string> characters;
        for (char32_t c : Unicode::codePoints(value)) characters.push_back(std::u32string(1, c));
        X11KeyTyper typer(characters, window);  // the keys go to the window that has the keyboard
        while (typer.typeNext()) {
        }
        typer.finish();
    }
    EXPECT_EQ(target->take(), value);
    AutoType::giveBackLentKeys();
    EXPECT_NE(keyboardMap(), mapBefore) << "the window may still read its keys";

    silent.reset();
    // Each connection takes the lowest free client slot and names its resources from it: held open, the connections
    // reach the slot that was the silent window's, whose first window has that window's id.
    std::vector<std::unique_ptr<X11Connection>> later;
    bool reused = false;
    while (!reused && later.size() < 200) {
        later.push_back(X11Connection::open());
        ASSERT_TRUE(later.back());
        reused = newWindow(*later.back()) == window;
        ASSERT_TRUE(later.back()->sync());
    }
    ASSERT_TRUE(reused) << "no later window got the id " << window;
    AutoType::giveBackLentKeys();
    EXPECT_EQ(keyboardMap(), mapBefore);
}

// A lent key that another program gave other symbols meanwhile is that program's now: giving the keys back leaves it
// as that program made it.
TEST_F(AutoTypeTest, AKeyAnotherProgramTookMeanwhileIsLeftAsItMadeIt) {
    auto silent = slowWindow(false, -1);
    ASSERT_TRUE(silent->isReady());
    EXPECT_EQ(AutoType::type("pässwörd 😀 Ω", applicationOf(*silent), desktop), AutoType::Method::keystrokes);
    EXPECT_EQ(silent->take(), "pässwörd 😀 Ω");
    const std::vector<int> free = emptyKeys(mapBefore), stillFree = emptyKeys(keyboardMap());
    std::vector<int> lent;
    std::set_difference(free.begin(), free.end(), stillFree.begin(), stillFree.end(), std::back_inserter(lent));
    ASSERT_FALSE(lent.empty());
    const std::string taken = "keycode " + std::to_string(lent.front()) + " = ";
    ASSERT_EQ(test::runProgram({"xmodmap", "-e", taken + "F35 F35"}).exitStatus, 0);
    char listed[32];  // as xmodmap lists the key
    std::snprintf(listed, sizeof listed, "keycode %3d = F35 F35", lent.front());

    const uint64_t window = silent->window();
    ASSERT_TRUE(bringToFront(*other));
    silent.reset();
    ASSERT_TRUE(windowGoes(window));
    EXPECT_EQ(AutoType::type("x", applicationOf(*target), desktop), AutoType::Method::keystrokes);
    EXPECT_EQ(target->take(), "x");
    const std::string map = keyboardMap();
    EXPECT_NE(map.find(listed), std::string::npos) << map;
    EXPECT_EQ(emptyKeys(map).size(), free.size() - 1);
    ASSERT_EQ(test::runProgram({"xmodmap", "-e", taken}).exitStatus, 0);
    EXPECT_EQ(keyboardMap(), mapBefore);
}

// The session's typeField with the program's typer: the value reaches the target, and auto-type's failure comes
// back as the answer.
TEST_F(AutoTypeTest, TheSessionTypesAFieldThroughTheProgramsTyperAndAnswersItsFailures) {
    SteeredWorkspace steered(workspace);
    AutoTypeFieldTyper typer(steered);
    test::SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start([&](VaultSession::Services& services) { services.fieldTyper = &typer; });
    rig.unlock();
    rig.settings.setAutoTypeEnabled(true);
    const UUID id = session.store()->save(test::loginOverview("Mail"), test::loginDetails("pässwörd 😀 Ω")).id();

    const auto typeInto = [&](const RunningApplication& application) {
        std::optional<std::optional<QString>> answer;
        session.typeField("password", id, application, [&](std::optional<QString> text) { answer = text; });
        rig.background.runAll();
        EXPECT_TRUE(answer) << "typeField never answered";
        return answer.value_or(QStringLiteral("(no answer)"));
    };
    // "other" is in front (SetUp) and the target never comes forward: nothing is typed anywhere.
    steered.ignoreActivation = true;
    EXPECT_EQ(typeInto(applicationOf(*target)),
              QStringLiteral("Target field is no longer in front; nothing was typed."));
    EXPECT_EQ(target->take(), "");
    EXPECT_EQ(other->take(), "");

    steered.ignoreActivation = false;
    EXPECT_EQ(typeInto(applicationOf(*target)), std::nullopt);
    EXPECT_EQ(target->take(), "pässwörd 😀 Ω");
}

}  // namespace
}  // namespace drovane
