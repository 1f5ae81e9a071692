// The platform the program asks Qt for, and what it says without an X display, from its arguments and environment;
// the display it checks stays open until Qt has connected.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "NewXServer.h"
#include "Platform/StartupPlatform.h"
#include "Support/EnvironmentGuard.h"

namespace drovane {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> arguments;   // after the program's name
    std::optional<std::string> variable;  // QT_QPA_PLATFORM
    std::vector<std::string> expected;    // what Qt gets after the program's name
    std::string platform;
};

const std::vector<Case> cases = {
    {"nothing chosen", {}, std::nullopt, {"-platform", "xcb"}, "xcb"},
    {"an empty variable chooses nothing", {}, "", {"-platform", "xcb"}, "xcb"},
    {"other arguments follow", {"-style", "Fusion"}, std::nullopt, {"-platform", "xcb", "-style", "Fusion"}, "xcb"},
    {"the variable chooses", {}, "wayland", {}, "wayland"},
    {"the first of a list of plugins", {}, "wayland;xcb", {}, "wayland"},
    {"a plugin with options", {}, "offscreen:fontengine=freetype", {}, "offscreen"},
    {"the argument chooses", {"-platform", "offscreen"}, std::nullopt, {"-platform", "offscreen"}, "offscreen"},
    {"the argument wins over the variable", {"--platform", "xcb"}, "wayland", {"--platform", "xcb"}, "xcb"},
    {"an argument without a value chooses nothing",
     {"-platform"},
     std::nullopt,
     {"-platform", "xcb", "-platform"},
     "xcb"},
};

TEST(StartupPlatform, AsksForX11UnlessThePersonChoseAPlatform) {
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> storage = {"drovane"};
        storage.insert(storage.end(), test.arguments.begin(), test.arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : storage) argv.push_back(argument.data());
        StartupPlatform::Arguments arguments(static_cast<int>(argv.size()), argv.data(), test.variable);
        std::vector<std::string> given(arguments.argv() + 1, arguments.argv() + arguments.argc());
        EXPECT_EQ(given, test.expected);
        EXPECT_EQ(arguments.argv()[arguments.argc()], nullptr);
        EXPECT_EQ(arguments.platform(), test.platform);
    }
}

// An X display number nobody serves on this machine.
std::string unusedDisplay() {
    for (int number = 4000;; ++number)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            return ":" + std::to_string(number);
}

TEST(StartupPlatform, NamesTheDisplayThatDoesNotOpen) {
    test::EnvironmentGuard environment;
    environment.set("DISPLAY", ":0");
    std::string name = "drovane", option = "-display", display = unusedDisplay();
    std::vector<char*> argv = {name.data(), option.data(), display.data()};
    StartupPlatform::Arguments arguments(3, argv.data(), std::nullopt);
    EXPECT_EQ(arguments.displayArgument(), display);
    EXPECT_EQ(StartupPlatform::DisplayCheck(arguments).problem(),
              "drovane: cannot open the X display \"" + display +
                  "\" that -display names. Drovane runs on X11: "
                  "start it in an X11 session, or on a Wayland desktop with XWayland, which sets DISPLAY.");

    environment.set("DISPLAY", std::nullopt);
    StartupPlatform::Arguments withoutDisplay(1, argv.data(), std::nullopt);
    EXPECT_EQ(StartupPlatform::DisplayCheck(withoutDisplay).problem(),
              "drovane: there is no X display to show the window on (DISPLAY is not set). Drovane runs on X11: "
              "start it in an X11 session, or on a Wayland desktop with XWayland, which sets DISPLAY.");
    // Another platform was the person's choice: nothing to check.
    StartupPlatform::Arguments offscreen(1, argv.data(), "offscreen");
    EXPECT_EQ(StartupPlatform::DisplayCheck(offscreen).problem(), std::nullopt);
}

// An X server whose last client goes resets itself, and a connection made meanwhile fails: Qt, connecting right
// after the check, would then abort. So the check's connection lasts as long as the check. A mark left on the root
// window by a client that then goes shows it: a reset would wipe it.
TEST(StartupPlatform, TheCheckedDisplayStaysOpenWhileTheCheckLives) {
    test::NewXServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    test::EnvironmentGuard environment;
    environment.set("DISPLAY", server.name());
    std::string name = "drovane";
    std::vector<char*> argv = {name.data()};
    StartupPlatform::Arguments arguments(1, argv.data(), std::nullopt);
    const StartupPlatform::DisplayCheck check(arguments);
    ASSERT_EQ(check.problem(), std::nullopt);

    ASSERT_TRUE(test::leaveRootMark(server.name())) << "could not mark the root window";
    EXPECT_TRUE(test::rootMarkIsThere(server.name())) << "the server reset when the marking client went";
}

}  // namespace
}  // namespace drovane
