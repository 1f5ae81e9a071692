#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "AppTest.h"
#include "AutoType/AutoType.h"
#include "AutoType/AutoTypeFieldTyper.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/ErrorChecks.h"
#include "Support/RunProgram.h"
#include "Support/VaultFixtures.h"
#include "TextFieldProcess.h"
#include "XtermLineReader.h"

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
    uint64_t frontmostWindow() { return test::frontmostWindow(workspace); }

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

// xterm reads its keys through Xlib and answers no pings, so spare keys are held for a fixed pause instead.
TEST_F(AutoTypeTest, AnXtermReceivesTheText) {
    test::XtermLineReader xterm;
    const std::optional<RunningApplication> application = xterm.application(workspace);
    ASSERT_TRUE(application);
    ASSERT_TRUE(bringToFront(*other));
    EXPECT_EQ(AutoType::type("pässwörd 😀 Ω\n", *application, desktop), AutoType::Method::keystrokes);
    EXPECT_EQ(xterm.line(), "pässwörd 😀 Ω");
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
