#include <gtest/gtest.h>

#include "Platform/DesktopIdleTime.h"
#include "Platform/DesktopSession.h"
#include "Support/EnvironmentGuard.h"

using namespace drovane;

TEST(DesktopIdleTimeTest, TheXServerReportsTheIdleTimeOfItsSessionInSeconds) {
    DesktopIdleTime idle;
    EXPECT_TRUE(idle.unavailableReason().isEmpty()) << idle.unavailableReason().toStdString();
    std::optional<double> seconds = idle.idleSeconds();
    ASSERT_TRUE(seconds.has_value());
    // The X server of this test started moments ago and has seen no input since.
    EXPECT_GE(*seconds, 0);
    EXPECT_LT(*seconds, 600);
}

// On X11 in a Wayland session (XWayland) the idle time still comes, but counts input to X11 applications only, and
// the source says so; the session's variables decide, as a Wayland desktop sets them.
TEST(DesktopIdleTimeTest, ThroughXWaylandItSaysThatOnlyX11InputCounts) {
    struct Case {
        std::optional<std::string> sessionType, waylandDisplay;
        bool wayland;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false}, {"x11", std::nullopt, false},      {"tty", "", false},
        {"wayland", std::nullopt, true},     {std::nullopt, "wayland-0", true}, {"x11", "wayland-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sessionType.value_or("(unset)") + " " + c.waylandDisplay.value_or("(unset)"));
        test::EnvironmentGuard environment;
        environment.set("XDG_SESSION_TYPE", c.sessionType);
        environment.set("WAYLAND_DISPLAY", c.waylandDisplay);
        EXPECT_EQ(DesktopSession::runsThroughXWayland(), c.wayland);
        DesktopIdleTime idle;
        EXPECT_TRUE(idle.unavailableReason().isEmpty());
        EXPECT_TRUE(idle.idleSeconds().has_value());
        EXPECT_EQ(idle.limitation(), c.wayland ? DesktopIdleTime::throughXWaylandText : QString());
    }
    EXPECT_EQ(DesktopIdleTime::throughXWaylandText,
              "On Wayland, only input to X11 applications counts as activity, so the vault may lock while you work in "
              "other applications.");
}
