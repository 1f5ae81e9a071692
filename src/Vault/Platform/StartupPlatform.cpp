/*
 * Builds the argument vector handed to Qt and checks the X display before Qt starts. Arguments
 * takes the platform from -platform, then QT_QPA_PLATFORM, then xcb. Only for the xcb fallback
 * does it insert two strings after the program name. pointers_ points into added_ and the caller's
 * argv, so both must outlive QApplication. DisplayCheck opens the display only when the platform
 * is exactly xcb.
 */
#include "Platform/StartupPlatform.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace drovane::StartupPlatform {

namespace {

constexpr std::string_view x11Platform = "xcb";
constexpr std::string_view whatToDo =
    " Drovane runs on X11: start it in an X11 session, or on a Wayland desktop with XWayland, which sets DISPLAY.";

// Qt takes its options with one dash or two.
std::string_view optionName(std::string_view argument) {
    // For example, "--platform" becomes "-platform"; single-dash forms pass unchanged.
    if (argument.starts_with("--")) argument.remove_prefix(1);
    return argument;
}

// "wayland;xcb" tries Wayland first, and "xcb:option" passes an option: the first plugin's name.
std::string pluginName(std::string_view choice) { return std::string(choice.substr(0, choice.find_first_of(";:"))); }

}  // namespace

Arguments::Arguments(int argc, char** argv, std::optional<std::string> platformVariable) : argc_(argc) {
    std::optional<std::string> platformArgument;
    // i + 1 < argc ignores a last option that has no value; when an option appears twice, the
    // later one wins.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view option = optionName(argv[i]);
        if (option == "-platform") platformArgument = argv[i + 1];
        if (option == "-display") display_ = argv[i + 1];
    }
    if (platformArgument)
        platform_ = pluginName(*platformArgument);
    else if (platformVariable && !platformVariable->empty())
        platform_ = pluginName(*platformVariable);
    else {
        // Only this branch adds arguments. A platform the person chose is left for Qt to read
        // itself.
        platform_ = x11Platform;
        added_ = {"-platform", platform_};
    }

    // Ours go first, where a dangling -platform at the end cannot take them for its value.
    pointers_.assign(argv, argv + std::min(argc, 1));
    // These point into added_'s strings, which stay put because added_ never changes after this.
    for (std::string& argument : added_) pointers_.push_back(argument.data());
    if (argc > 1) pointers_.insert(pointers_.end(), argv + 1, argv + argc);
    // argc_ excludes the terminating null. For example, "./app -x" with no platform becomes "./app
    // -platform xcb -x" with argc 4.
    argc_ = static_cast<int>(pointers_.size());
    pointers_.push_back(nullptr);
}

Arguments::Arguments(int argc, char** argv)
    : Arguments(argc, argv, [] {
          const char* value = std::getenv("QT_QPA_PLATFORM");
          return value ? std::optional<std::string>(value) : std::nullopt;
      }()) {}

DisplayCheck::DisplayCheck(const Arguments& arguments) {
    if (arguments.platform() != x11Platform) return;
    const char* source = arguments.displayArgument() ? "-display" : "DISPLAY";
    const char* variable = std::getenv("DISPLAY");
    // -display wins over DISPLAY. An unset DISPLAY and an empty value both give the first message.
    const std::string name = arguments.displayArgument().value_or(variable ? variable : "");
    if (name.empty()) {
        problem_ = "drovane: there is no X display to show the window on (DISPLAY is not set)." + std::string(whatToDo);
        return;
    }
    display_ = XOpenDisplay(name.c_str());
    if (!display_)
        problem_ =
            "drovane: cannot open the X display \"" + name + "\" that " + source + " names." + std::string(whatToDo);
}

DisplayCheck::~DisplayCheck() {
    if (display_) XCloseDisplay(display_);
}

}  // namespace drovane::StartupPlatform
