// Auto-type on a desktop with an accessibility bus: a session bus of the test's own, through which at-spi2-core's
// launcher starts the accessibility bus when it is first asked for it, as on a user's desktop.

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "AppTest.h"
#include "AutoType/AutoType.h"
#include "Platform/DesktopAccessibility.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "PrivateLogind.h"
#include "Support/ErrorChecks.h"
#include "TextFieldProcess.h"
#include "XtermLineReader.h"

namespace drovane {
namespace {

using Element = test::TextFieldProcess::Element;

// Bound of the waits for other programs, for a first run on a busy machine; they end as soon as the program is ready.
constexpr int readyBoundMilliseconds = 120000;

class AutoTypeAccessibilityTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        bus = new test::PrivateBus;
        if (const char* before = getenv("DBUS_SESSION_BUS_ADDRESS")) busBefore = before;
        // Read by libatspi here and by the Qt programs started below.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8().constData(), 1);
        // A desktop session starts the accessibility bus when it begins; Qt programs join it only once it is there.
        const QDBusMessage reply = bus->connection().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, readyBoundMilliseconds);
        busAddress = reply.arguments().value(0).toString();
    }
    static void TearDownTestSuite() {
        delete bus;
        if (busBefore)
            setenv("DBUS_SESSION_BUS_ADDRESS", busBefore->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // A program showing `element` in its window, which is in front with the element focused, as the accessibility
    // interface sees it (when `accessible`) once the program has joined the accessibility bus.
    static std::unique_ptr<test::TextFieldProcess> startTarget(Element element, bool accessible = true) {
        EXPECT_FALSE(busAddress.isEmpty()) << "at-spi2-core's accessibility bus did not start";
        auto program = std::make_unique<test::TextFieldProcess>(QStringLiteral("Target"),
                                                               test::TextFieldProcess::Options{element, accessible});
        EXPECT_TRUE(program->isReady());
        X11ApplicationWorkspace workspace{{}};
        EXPECT_TRUE(test::waitUntil([&] { return test::frontmostWindow(workspace) == program->window(); },
                                    readyBoundMilliseconds));
        if (accessible && element == Element::nothing) {
            EXPECT_TRUE(test::waitUntil([&] { return DesktopAccessibility::shared().exposes(program->processID()); },
                                        readyBoundMilliseconds))
                << "the program did not join the accessibility bus";
        } else if (accessible) {
            EXPECT_TRUE(test::waitUntil(
                [&] { return DesktopAccessibility::shared().focusedElement(program->processID()) != nullptr; },
                readyBoundMilliseconds))
                << "the program did not show its focused element on the accessibility bus";
        }
        return program;
    }

    static RunningApplication applicationOf(const test::TextFieldProcess& program) {
        RunningApplication application = program.application();
        application.name = "Target field";
        return application;
    }

    static inline test::PrivateBus* bus = nullptr;
    static inline QString busAddress;  // of the accessibility bus; empty when it did not start
    static inline std::optional<std::string> busBefore;  // the session bus address the test was started with
    X11ApplicationWorkspace workspace{{}};
};

TEST_F(AutoTypeAccessibilityTest, TextFieldsTakeTheValueThroughTheAccessibilityInterface) {
    struct Case {
        Element element;
        const char* text;
        const char* received;  // what the field holds afterwards
    };
    const Case cases[] = {
        {Element::lineEdit, "pässwörd 😀 Ω", "pässwörd 😀 Ω"},
        // Set without reading back: the field shows only bullets.
        {Element::password, "Tr0ub4dor&3 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", nullptr},
        {Element::plainText, "line one\r\nline two\rthree", "line one\nline two\nthree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.element));
        const auto target = startTarget(c.element);
        // The field's whole text is replaced, as typing into an emptied field would leave it.
        EXPECT_EQ(AutoType::type("earlier", applicationOf(*target), workspace), AutoType::Method::accessibility);
        EXPECT_EQ(AutoType::type(c.text, applicationOf(*target), workspace), AutoType::Method::accessibility);
        EXPECT_EQ(target->take(), c.received ? c.received : c.text);
    }
}

TEST_F(AutoTypeAccessibilityTest, AFocusedButtonIsNotATextFieldAndNothingIsTyped) {
    const auto button = startTarget(Element::button);
    test::expectError(AutoTypeError::noTextField("Target field"),
                      [&] { AutoType::type("secret ", applicationOf(*button), workspace); });
    EXPECT_EQ(AutoTypeError::noTextField("Target field").what(),
              std::string("Click into a text field in Target field first."));
    // A space typed at a button would have pressed it; the program is still there to answer.
    EXPECT_EQ(button->take(), "");
}

// A program that shows itself to the accessibility interface but focuses nothing is not typed at: its window would
// take the secret's keys as shortcuts or drop them.
TEST_F(AutoTypeAccessibilityTest, AnAccessibleProgramWithoutAFocusedElementIsNotTypedInto) {
    const auto window = startTarget(Element::nothing);
    EXPECT_EQ(DesktopAccessibility::shared().focusedElement(window->processID()), nullptr);
    test::expectError(AutoTypeError::noTextField("Target field"),
                      [&] { AutoType::type("secret", applicationOf(*window), workspace); });
    EXPECT_EQ(window->take(), "");
    // The same window off the accessibility bus receives the keys: the window above would have too.
    const auto plain = startTarget(Element::nothing, false);
    EXPECT_EQ(AutoType::type("secret", applicationOf(*plain), workspace), AutoType::Method::keystrokes);
    EXPECT_EQ(plain->take(), "secret");
}

// Programs that do not join the accessibility bus get the value typed, though the desktop has the bus.
TEST_F(AutoTypeAccessibilityTest, ProgramsOutsideTheAccessibilityBusAreTyped) {
    {
        const auto plain = startTarget(Element::plainText, false);
        EXPECT_FALSE(DesktopAccessibility::shared().exposes(plain->processID()));
        EXPECT_EQ(AutoType::type("pässwörd 😀 Ω", applicationOf(*plain), workspace), AutoType::Method::keystrokes);
        EXPECT_EQ(plain->take(), "pässwörd 😀 Ω");
    }
    test::XtermLineReader xterm;
    const std::optional<RunningApplication> application = xterm.application(workspace);
    ASSERT_TRUE(application);
    EXPECT_FALSE(DesktopAccessibility::shared().exposes(application->processID));
    EXPECT_EQ(AutoType::type("pässwörd 😀 Ω\n", *application, workspace), AutoType::Method::keystrokes);
    EXPECT_EQ(xterm.line(), "pässwörd 😀 Ω") << xterm.report();
}

}  // namespace
}  // namespace drovane
